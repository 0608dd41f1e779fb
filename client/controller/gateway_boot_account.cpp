#include "controller/gateway_boot_account.h"

#include "common/antiblock/connection_repair.h"
#include "common/antiblock/gateway_client.h"
#include "common/antiblock/gateway_request_path.h"
#include "common/antiblock/gateway_service.h"
#include "common/antiblock/gateway_session.h"
#include "common/antiblock/gateway_subscription.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

const QString &gatewaySubscriptionAddress() {
    static const QString address = u"gateway://subscription"_s;
    return address;
}

[[noreturn]] void failCall(const GwError &error) {
    throw GatewayCallError(error.toString().toStdString(), error.kind == GwError::Kind::subscriptionUnavailable);
}

}  // namespace

GatewayBootAccount::GatewayBootAccount(GatewayParts parts, PlainDownload plainDownload)
    : _parts(parts), _plainDownload(std::move(plainDownload)) {}

QCoro::Task<> GatewayBootAccount::loadToken() {
    auto loading = initGatewayIfEnabled(_parts);
    (void)co_await std::move(loading);
}

bool GatewayBootAccount::isLoggedIn() const { return client().session().active(); }

QCoro::Task<> GatewayBootAccount::clearToken() {
    auto out = client().logout();
    co_await std::move(out);
}

QCoro::Task<bool> GatewayBootAccount::fetchGuestMode() {
    auto asking = client().fetchGuestMode();
    co_return co_await std::move(asking);
}

QCoro::Task<Json> GatewayBootAccount::guest() {
    auto asking = client().guest();
    const auto answer = co_await std::move(asking);
    if (!answer) failCall(answer.error());
    co_return Json::parse(answer.value().dump());
}

bool GatewayBootAccount::isGuestSession() const { return client().isGuestSession(); }

QCoro::Task<Json> GatewayBootAccount::getUserInfo() {
    GatewayClient &gw = client();
    Json out = Json::object();
    out["data"] = nullptr;
    if (!gw.session().active()) co_return out;
    Json data = Json::object();
    data["email"] = gw.email().toStdString();
    data["uid"] = gw.uid();
    auto asking = gw.usage();
    const auto usage = co_await std::move(asking);
    if (usage && usage.value()) data["usage"] = Json::parse(usage.value()->dump());
    auto wallet = gw.shopWallet();
    const auto balance = co_await std::move(wallet);
    if (balance && balance.value().data && balance.value().data->is_object())
        data["balance"] = Json::parse(balance.value().data->value("balance", nlohmann::ordered_json()).dump());
    out["data"] = data;
    co_return out;
}

QCoro::Task<std::optional<QString>> GatewayBootAccount::fetchSubscribeUrl() {
    co_return client().session().active() ? std::optional<QString>(gatewaySubscriptionAddress()) : std::nullopt;
}

QCoro::Task<Result<HttpResponse>> GatewayBootAccount::download(QString url, SubscriptionFunnelSink *funnel) {
    if (!url.startsWith(u"gateway://"_s)) {
        if (!_plainDownload) co_return Result<HttpResponse>::error(u"no downloader"_s);
        QCoro::Task<Result<HttpResponse>> downloading = _plainDownload(url, funnel);
        co_return co_await std::move(downloading);
    }
    auto fetching = client().fetchSubscription(false, funnel);
    const auto sub = co_await std::move(fetching);
    if (!sub) failCall(sub.error());
    HttpResponse r;
    r.url = QUrl(url);
    r.statusCode = 200;
    r.body = sub.value().yaml.toUtf8();
    if (sub.value().userinfo) r.headers.insert(u"subscription-userinfo"_s, *sub.value().userinfo);
    co_return Result<HttpResponse>::success(std::move(r));
}

QCoro::Task<RegionAccessDecision> GatewayBootAccount::checkRegionAccess() {
    auto checking = client().checkRegionAccess();
    co_return co_await std::move(checking);
}

void GatewayBootAccount::rotateRegionNetworkEpoch() { client().rotateRegionNetworkEpoch(); }

QCoro::Task<bool> GatewayBootAccount::repairConnection() {
    auto repairing = ::repairConnection(gatewayRepairActions(_parts));
    const RepairResult result = co_await std::move(repairing);
    co_return result.repaired;
}
