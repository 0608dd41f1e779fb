// The region check: the verdict for the current network, from the "/config"
// answer or the decision stored for this network.
#include "common/antiblock/config_fetch.h"
#include "common/antiblock/gateway_client.h"
#include "common/antiblock/gateway_request_path.h"
#include "common/antiblock/gw_codes.h"

using namespace Qt::StringLiterals;

namespace {

RegionAccessDecision unknownDecision() {
    RegionAccessDecision d;
    d.verdict = u"unknown"_s;
    return d;
}

}  // namespace

QCoro::Task<RegionAccessDecision> GatewayClient::checkRegionAccess() {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QString epoch = _requests->networkEpoch();
        const int generation = _requests->regionGeneration();
        auto fetch = _config->fetch();
        const auto answer = co_await fetch;
        if (!answer) break;
        // A network change or a sign-in meanwhile: the answer speaks for a context that is gone.
        const auto current = [&] {
            return generation == _requests->regionGeneration() && epoch == _requests->networkEpoch();
        };
        if (!current()) continue;
        std::optional<RegionAccessDecision> decision;
        if (const GwResult &r = answer.value(); r.code == GwCode::ok && r.data && r.data->is_object())
            if (const auto it = r.data->find("region_access"); it != r.data->end())
                decision = RegionAccessDecision::tryParse(*it);
        if (!decision) break;
        _requests->regionStore().save(epoch, *decision);
        if (current()) co_return *decision;
    }
    co_return _requests->regionStore().load(_requests->networkEpoch()).value_or(unknownDecision());
}
