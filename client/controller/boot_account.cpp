#include "controller/boot_account.h"

#include "common/antiblock/connection_repair.h"
#include "common/antiblock/gateway_client.h"
#include "common/antiblock/gateway_request_path.h"
#include "common/antiblock/gateway_session.h"
#include "common/antiblock/gateway_subscription.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

const QString &subscriptionAddress() {
    static const QString address = u"gateway://subscription"_s;
    return address;
}

[[noreturn]] void fail(const GwError &error) {
    throw GatewayCallError(error.toString().toStdString(), error.kind == GwError::Kind::subscriptionUnavailable);
}

}  // namespace

QString signedInToken() { return u"bm-gqnrkjh"_s; }

BootAccount gatewayAccount(
    GatewayClient &client,
    std::function<QCoro::Task<Result<HttpResponse>>(QString url, SubscriptionFunnelSink *funnel)> plainDownload) {
    GatewayClient *gw = &client;
    BootAccount a;
    a.loadToken = [gw]() -> QCoro::Task<> {
        auto loading = gw->init();
        (void)co_await std::move(loading);
    };
    a.isLoggedIn = [gw] { return gw->session().active(); };
    a.clearToken = [gw]() -> QCoro::Task<> {
        auto out = gw->logout();
        co_await std::move(out);
    };
    a.fetchGuestMode = [gw]() -> QCoro::Task<bool> {
        auto asking = gw->fetchGuestMode();
        co_return co_await std::move(asking);
    };
    a.guest = [gw]() -> QCoro::Task<Json> {
        auto asking = gw->guest();
        const auto answer = co_await std::move(asking);
        if (!answer) fail(answer.error());
        co_return Json::parse(answer.value().dump());
    };
    a.isGuestSession = [gw] { return gw->isGuestSession(); };
    a.getUserInfo = [gw]() -> QCoro::Task<Json> {
        Json out = Json::object();
        out["data"] = nullptr;
        if (!gw->session().active()) co_return out;
        Json data = Json::object();
        data["email"] = gw->email().toStdString();
        data["uid"] = gw->uid();
        auto asking = gw->usage();
        const auto usage = co_await std::move(asking);
        if (usage && usage.value()) data["usage"] = Json::parse(usage.value()->dump());
        auto wallet = gw->shopWallet();
        const auto balance = co_await std::move(wallet);
        if (balance && balance.value().data && balance.value().data->is_object())
            data["balance"] = Json::parse(balance.value().data->value("balance", nlohmann::ordered_json()).dump());
        out["data"] = data;
        co_return out;
    };
    a.fetchSubscribeUrl = [gw]() -> QCoro::Task<std::optional<QString>> {
        co_return gw->session().active() ? std::optional<QString>(subscriptionAddress()) : std::nullopt;
    };
    a.download = [gw, plainDownload](QString url, SubscriptionFunnelSink *funnel) -> QCoro::Task<Result<HttpResponse>> {
        if (!url.startsWith(u"gateway://"_s)) {
            if (!plainDownload) co_return Result<HttpResponse>::error(u"no downloader"_s);
            QCoro::Task<Result<HttpResponse>> downloading = plainDownload(url, funnel);
            co_return co_await std::move(downloading);
        }
        auto fetching = gw->fetchSubscription(false, funnel);
        const auto sub = co_await std::move(fetching);
        if (!sub) fail(sub.error());
        HttpResponse r;
        r.url = QUrl(url);
        r.statusCode = 200;
        r.body = sub.value().yaml.toUtf8();
        if (sub.value().userinfo) r.headers.insert(u"subscription-userinfo"_s, *sub.value().userinfo);
        co_return Result<HttpResponse>::success(std::move(r));
    };
    a.checkRegionAccess = [gw]() -> QCoro::Task<RegionAccessDecision> {
        auto checking = gw->checkRegionAccess();
        co_return co_await std::move(checking);
    };
    a.rotateRegionNetworkEpoch = [gw] { gw->rotateRegionNetworkEpoch(); };
    a.repairConnection = []() -> QCoro::Task<bool> {
        auto repairing = repairConnection();
        co_return co_await std::move(repairing);
    };
    return a;
}
