/*
 * Answers the boot's account calls by passing them on to the panel facade or to the gateway
 * client, which share the same parts. Client results that carry an error are turned into
 * GatewayCallError, so callers get plain values. Downloads are split by address: the gateway's own
 * go through the client and are dressed as an HTTP response, the others go to the injected
 * downloader.
 */
#include "controller/gateway_boot_account.h"

#include "common/antiblock/connection_repair.h"
#include "common/antiblock/gateway_client.h"
#include "common/antiblock/gateway_request_path.h"
#include "common/antiblock/gateway_session.h"
#include "common/antiblock/gateway_subscription.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Keeps one distinction for the catcher beside the text: whether the error was that the
// subscription is unavailable.
[[noreturn]] void failCall(const GwError &error) {
    throw GatewayCallError(error.toString().toStdString(), error.kind == GwError::Kind::subscriptionUnavailable);
}

}  // namespace

GatewayBootAccount::GatewayBootAccount(GatewayParts parts, PlainDownload plainDownload)
    : _parts(parts), _plainDownload(std::move(plainDownload)), _panel(parts) {}

QCoro::Task<> GatewayBootAccount::loadToken() {
    auto loading = _panel.loadToken();
    co_await std::move(loading);
}

bool GatewayBootAccount::isLoggedIn() const { return _panel.isLoggedIn(); }

QCoro::Task<> GatewayBootAccount::clearToken() {
    auto out = _panel.clearToken();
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
    // The answer goes through its text form, so the caller gets a Json of its own.
    co_return Json::parse(answer.value().dump());
}

bool GatewayBootAccount::isGuestSession() const { return client().isGuestSession(); }

QCoro::Task<Json> GatewayBootAccount::getUserInfo() {
    auto reading = _panel.getUserInfo();
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<QString>> GatewayBootAccount::fetchSubscribeUrl() { co_return _panel.fetchSubscribeUrl(); }

QCoro::Task<Result<HttpResponse>> GatewayBootAccount::download(QString url, SubscriptionFunnelSink *funnel) {
    if (!url.startsWith(u"gateway://"_s)) {
        // This failure comes back as an error Result, while a failed gateway fetch below throws; a
        // caller has to handle both.
        if (!_plainDownload) co_return Result<HttpResponse>::error(u"no downloader"_s);
        QCoro::Task<Result<HttpResponse>> downloading = _plainDownload(url, funnel);
        co_return co_await std::move(downloading);
    }
    auto fetching = client().fetchSubscription(false, funnel);
    const auto sub = co_await std::move(fetching);
    if (!sub) failCall(sub.error());
    // The response is built by hand so that code reading a normal download works unchanged: status
    // 200, the YAML as UTF-8 body, and the usage header only when the gateway sent one.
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
    // The leading :: is needed: inside this class the plain name finds the method itself, which
    // takes no arguments.
    auto repairing = ::repairConnection(gatewayRepairActions(_parts));
    const RepairResult result = co_await std::move(repairing);
    co_return result.repaired;
}
