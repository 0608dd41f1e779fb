#include "common/antiblock/gateway_client.h"

#include "common/antiblock/config_fetch.h"
#include "common/antiblock/endpoint_pool.h"
#include "common/antiblock/gateway_neighbours.h"
#include "common/antiblock/gateway_operations.h"
#include "common/antiblock/gateway_request_path.h"
#include "common/antiblock/gateway_session.h"
#include "common/antiblock/gateway_subscription.h"

using namespace Qt::StringLiterals;
using json = nlohmann::ordered_json;

GatewayClient::GatewayClient(AntiblockTransport &transport, EndpointPool &pool, PreferencesStore &prefs,
                             SecureStorage &secrets)
    : _pool(pool) {
    // What belongs to one account or one network goes when they change.
    _session = std::make_unique<GatewaySession>(prefs, secrets, [this](SessionChange change) {
        if (change != SessionChange::bound) _requests->invalidateRegionContext();
        if (change == SessionChange::ended) {
            // Signed out: nothing the server steered for the last account applies any more.
            GatewayNeighbours &neighbours = _neighbours.current();
            neighbours.bindAccount(0);
            neighbours.refreshSchedulerRuntime();
        }
        _subscription->drop();
    });
    _requests = std::make_unique<GatewayRequestPath>(transport, pool, *_session, prefs, [this] { _config->clear(); });
    _config = std::make_unique<GatewayConfig>(*_requests, *_session, _neighbours);
    _subscription = std::make_unique<GatewaySubscription>(*_requests, *_session, _neighbours);
    _operations = std::make_unique<GatewayOperations>(*_requests, *_session, pool, *_config, prefs, _neighbours);
}

GatewayClient::~GatewayClient() = default;

QCoro::Task<GwOutcome<GwVoid>> GatewayClient::init() {
    _pool.load();
    auto load = _session->load();
    co_return co_await load;
}

QCoro::Task<void> GatewayClient::logout() { return _session->end(); }

void GatewayClient::rotateRegionNetworkEpoch() {
    // A new network: the scheduler's context goes with it, so replies to
    // requests sent from the old network no longer count.
    GatewayNeighbours &neighbours = _neighbours.current();
    neighbours.rotateNetwork();
    neighbours.refreshSchedulerRuntime();
    _requests->invalidateRegionContext();
}

bool GatewayClient::hasSession() const { return _session->active(); }
bool GatewayClient::isGuestSession() const { return _session->isGuest(); }
qint64 GatewayClient::uid() const { return _session->uid(); }
QString GatewayClient::email() const { return _session->email(); }
QString GatewayClient::installId() const { return _session->installId(); }

std::optional<qint64> GatewayClient::lastEndpointId() const {
    const auto usage = _pool.usage();
    if (!usage.contains(u"control"_s)) return std::nullopt;
    return usage.value(u"control"_s).id;
}

std::optional<json> GatewayClient::signRetentionEvent(const QString &activityDate, const QString &eventId,
                                                      const QString &eventType) const {
    return _session->signRetentionEvent(activityDate, eventId, eventType);
}

QCoro::Task<GwOutcome<SubscriptionResult>> GatewayClient::fetchSubscription(bool force,
                                                                            SubscriptionFunnelSink *funnel) {
    return _subscription->fetch(force, funnel);
}

QCoro::Task<GwOutcome<json>> GatewayClient::login(QString email, QString password, bool forceReplace, QString target) {
    return _operations->login(std::move(email), std::move(password), forceReplace, std::move(target));
}
QCoro::Task<GwOutcome<json>> GatewayClient::guest() { return _operations->guest(); }
QCoro::Task<GwOutcome<json>> GatewayClient::registerAccount(QString email, QString emailCode, QString inviteCode,
                                                            QString password) {
    return _operations->registerAccount(std::move(email), std::move(emailCode), std::move(inviteCode),
                                        std::move(password));
}
QCoro::Task<GwOutcome<json>> GatewayClient::sendEmailVerify(QString email) {
    return _operations->sendEmailVerify(std::move(email));
}
QCoro::Task<GwOutcome<json>> GatewayClient::guestBind(QString email, QString emailCode, QString password) {
    return _operations->guestBind(std::move(email), std::move(emailCode), std::move(password));
}
QCoro::Task<GwOutcome<GwResult>> GatewayClient::checkVersion(QString locale) {
    return _operations->checkVersion(std::move(locale));
}
QCoro::Task<GwOutcome<std::optional<json>>> GatewayClient::usage() { return _operations->usage(); }
QCoro::Task<GwOutcome<std::vector<json>>> GatewayClient::listDevices() { return _operations->listDevices(); }
QCoro::Task<GwOutcome<bool>> GatewayClient::revokeDevice(QString installId) {
    return _operations->revokeDevice(std::move(installId));
}
QCoro::Task<std::optional<json>> GatewayClient::trafficResetStatus() { return _operations->trafficResetStatus(); }
QCoro::Task<std::optional<GwResult>> GatewayClient::trafficResetRequest() { return _operations->trafficResetRequest(); }
QCoro::Task<std::optional<json>> GatewayClient::dailyCheckinStatus() { return _operations->dailyCheckinStatus(); }
QCoro::Task<std::optional<GwResult>> GatewayClient::dailyCheckin() { return _operations->dailyCheckin(); }
QCoro::Task<GwOutcome<GwResult>> GatewayClient::shopPlans() { return _operations->shopPlans(); }
QCoro::Task<GwOutcome<GwResult>> GatewayClient::shopWallet() { return _operations->shopWallet(); }
QCoro::Task<GwOutcome<GwResult>> GatewayClient::shopOrders() { return _operations->shopOrders(); }
QCoro::Task<GwOutcome<GwResult>> GatewayClient::shopPayments() { return _operations->shopPayments(); }
QCoro::Task<GwOutcome<GwResult>> GatewayClient::shopCreateOrder(json order) {
    return _operations->shopCreateOrder(std::move(order));
}
QCoro::Task<GwOutcome<GwResult>> GatewayClient::shopCheckCoupon(QString code, qint64 planId) {
    return _operations->shopCheckCoupon(std::move(code), planId);
}
QCoro::Task<GwOutcome<GwResult>> GatewayClient::shopCheckout(QString tradeNo, qint64 method) {
    return _operations->shopCheckout(std::move(tradeNo), method);
}
QCoro::Task<GwOutcome<GwResult>> GatewayClient::shopCheckOrder(QString tradeNo) {
    return _operations->shopCheckOrder(std::move(tradeNo));
}
QCoro::Task<GwOutcome<GwResult>> GatewayClient::shopCancelOrder(QString tradeNo) {
    return _operations->shopCancelOrder(std::move(tradeNo));
}
QCoro::Task<GwOutcome<GwResult>> GatewayClient::heartbeat(json payload) {
    return _operations->heartbeat(std::move(payload));
}
QCoro::Task<GwOutcome<GwResult>> GatewayClient::reportClientEvents(json events) {
    return _operations->reportClientEvents(std::move(events));
}
QCoro::Task<GwOutcome<GwResult>> GatewayClient::reportClientCrash(json crash) {
    return _operations->reportClientCrash(std::move(crash));
}
QCoro::Task<bool> GatewayClient::fetchGuestMode() { return _operations->fetchGuestMode(); }
QCoro::Task<RegionAccessDecision> GatewayClient::checkRegionAccess() { return _operations->checkRegionAccess(); }
QString GatewayClient::schedulerContext() { return _operations->schedulerContext(); }

void GatewayClient::setNeighbours(std::shared_ptr<GatewayNeighbours> neighbours) {
    _neighbours.install(std::move(neighbours));
}
