/*
 * Builds the parts of the gateway client in dependency order and forwards callers' operations to
 * them. Changes spread through callbacks handed over at construction: the session reports its
 * changes to the client, and the request path reports a lost region context, which clears the
 * configuration. init() comes after construction and fills the endpoint pool before it loads the
 * session.
 */
#include "common/antiblock/gateway_client.h"

#include "common/antiblock/config_fetch.h"
#include "common/antiblock/endpoint_pool.h"
#include "common/antiblock/gateway_neighbours.h"
#include "common/antiblock/gateway_request_path.h"
#include "common/antiblock/gateway_session.h"
#include "common/antiblock/gateway_subscription.h"

using namespace Qt::StringLiterals;
using json = nlohmann::ordered_json;

GatewayClient::GatewayClient(AntiblockTransport &transport, EndpointPool &pool, PreferencesStore &prefs,
                             SecureStorage &secrets)
    : _pool(pool), _prefs(prefs) {
    // What belongs to one account or one network goes when they change.
    _session = std::make_unique<GatewaySession>(prefs, secrets, [this](SessionChange change) {
        // A bound change keeps the region context, while the subscription is dropped below for
        // every kind of change.
        if (change != SessionChange::bound) _requests->invalidateRegionContext();
        if (change == SessionChange::ended) {
            // Signed out: nothing the server steered for the last account applies any more.
            GatewayNeighbours &neighbours = _neighbours.current();
            // Binding to 0 makes the next sign-in with a real id count as a change of account for
            // the neighbours.
            neighbours.bindAccount(0);
            neighbours.refreshSchedulerRuntime();
        }
        _subscription->drop();
    });
    // Both callbacks capture this and look the parts up when they run, so neither may fire before
    // the constructor is done: _config is still null here.
    _requests = std::make_unique<GatewayRequestPath>(transport, pool, *_session, prefs, [this] { _config->clear(); });
    _config = std::make_unique<GatewayConfig>(*_requests, *_session, _neighbours);
    _subscription = std::make_unique<GatewaySubscription>(*_requests, *_session, _neighbours);
}

// Defined here because the header just forward-declares the parts, and unique_ptr needs their full
// types to delete them. Members are destroyed in reverse order, so the parts built on _requests
// and _session go before those two.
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
    // Without this test a missing entry would yield a default-constructed value, whose id could be
    // taken for a real endpoint.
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

void GatewayClient::setNeighbours(std::shared_ptr<GatewayNeighbours> neighbours) {
    _neighbours.install(std::move(neighbours));
}
