/*
 * Answers the diagnostics page's questions from the gateway client, its endpoint pool and the
 * engine's status cell. Plain getters read the present state at once, while the tasks go out to
 * the network or run a repair. No answer is cached here, so each call reads anew. Time limits and
 * error handling are left to the caller: exceptions pass through.
 */
#include "views/diagnostics/gateway_diagnostics_probes.h"

#include "common/antiblock/cf_optimizer.h"
#include "common/antiblock/connection_repair.h"
#include "common/antiblock/endpoint_pool.h"
#include "common/antiblock/endpoint_refresh.h"
#include "common/antiblock/gateway_client.h"
#include "common/antiblock/gateway_request_path.h"
#include "common/antiblock/gateway_session.h"
#include "providers/state_container.h"

using namespace Qt::StringLiterals;

GatewayDiagnosticsProbes::GatewayDiagnosticsProbes(GatewayParts parts, const StateContainer &container,
                                                   std::function<QCoro::Task<bool>()> repair)
    : _parts(parts), _container(container), _repair(std::move(repair)) {}

// The leading :: is essential: without it the name finds this method, which would call itself
// without end.
QCoro::Task<bool> GatewayDiagnosticsProbes::probeInternet() { return ::probeInternet(); }

QCoro::Task<bool> GatewayDiagnosticsProbes::checkGateway() {
    const auto answer = co_await _parts.client.checkVersion();
    co_return answer.ok();
}

std::optional<DiagnosticsEndpoint> GatewayDiagnosticsProbes::lastControlEndpoint() const {
    const auto usage = _parts.pool.usage();
    const auto it = usage.constFind(u"control"_s);
    // No "control" entry means no such request has been recorded, which the page shows as a
    // missing detail, not as a failure.
    if (it == usage.constEnd()) return std::nullopt;
    return DiagnosticsEndpoint{it->provider, it->host, it->ip};
}

DiagnosticsCfPick GatewayDiagnosticsProbes::cfPick() const { return {_parts.pool.cfPrefIps(), _parts.pool.cfPrefAt()}; }

QString GatewayDiagnosticsProbes::listVersion() const { return _parts.pool.listVersion(); }

DiagnosticsSession GatewayDiagnosticsProbes::session() const {
    const GatewaySession &session = _parts.client.session();
    return {session.active(), session.uid()};
}

QCoro::Task<bool> GatewayDiagnosticsProbes::fetchSubscription() {
    const auto result = co_await _parts.client.fetchSubscription();
    // An answer that succeeds but holds only white space counts as not fetched. The order matters
    // too: value() is read only after ok().
    co_return result.ok() && !result.value().yaml.trimmed().isEmpty();
}

CoreStatus GatewayDiagnosticsProbes::coreStatus() const { return _container.app.coreStatusProvider.value(); }

qint64 GatewayDiagnosticsProbes::clockOffsetMs() const { return _parts.client.requests().clockOffsetMs(); }

QCoro::Task<bool> GatewayDiagnosticsProbes::repairConnection() { return _repair(); }

// The :: reaches the free function that takes the pool; the member of the same name would hide it.
QCoro::Task<> GatewayDiagnosticsProbes::optimizeCloudflare() { co_await ::optimizeCloudflare(_parts.pool); }

QCoro::Task<> GatewayDiagnosticsProbes::refreshEndpoints() { co_await ::refreshEndpoints(_parts.client); }
