// The region part of GatewayClient that asks the gateway: the verdict for the
// current network, from the "/config" answer or the stored decision.
#include "common/antiblock/config_fetch.h"
#include "common/antiblock/gateway_client.h"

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
        const QString epoch = networkEpoch();
        const int generation = _regionGeneration;
        auto fetch = fetchConfig(*this);
        const auto answer = co_await fetch;
        if (!answer) break;
        // A network change or a sign-in meanwhile: the answer speaks for a context that is gone.
        if (generation != _regionGeneration || epoch != networkEpoch()) continue;
        std::optional<RegionAccessDecision> decision;
        if (const GwResult &r = answer.value(); r.code == 0 && r.data && r.data->is_object())
            if (const auto it = r.data->find("region_access"); it != r.data->end())
                decision = RegionAccessDecision::tryParse(*it);
        if (!decision) break;
        _regionStore.save(epoch, *decision);
        if (generation == _regionGeneration && epoch == networkEpoch()) co_return *decision;
    }
    co_return _regionStore.load(networkEpoch()).value_or(unknownDecision());
}
