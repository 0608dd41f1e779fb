/*
 * Declares the adapter that lets the diagnostics page work against the real gateway and engine
 * through the abstract probe interface. It reads the engine's state but cannot change it, since
 * the container is held const. The repair comes in as a function, so this class need not know how
 * it is done.
 */
#pragma once

// The diagnostics page's probes over one gateway client, its endpoint pool,
// the engine's status cell and the connection repair its owner runs.

#include "common/antiblock/gateway_parts.h"
#include "views/diagnostics/diagnostics_probes.h"

#include <functional>

class StateContainer;

class GatewayDiagnosticsProbes final : public DiagnosticsProbes {
public:
    GatewayDiagnosticsProbes(GatewayParts parts, const StateContainer &container,
                             std::function<QCoro::Task<bool>()> repair);

    QCoro::Task<bool> probeInternet() override;
    QCoro::Task<bool> checkGateway() override;
    [[nodiscard]] std::optional<DiagnosticsEndpoint> lastControlEndpoint() const override;
    [[nodiscard]] DiagnosticsCfPick cfPick() const override;
    [[nodiscard]] QString listVersion() const override;
    [[nodiscard]] DiagnosticsSession session() const override;
    QCoro::Task<bool> fetchSubscription() override;
    [[nodiscard]] CoreStatus coreStatus() const override;
    [[nodiscard]] qint64 clockOffsetMs() const override;
    QCoro::Task<bool> repairConnection() override;
    QCoro::Task<> optimizeCloudflare() override;
    QCoro::Task<> refreshEndpoints() override;

private:
    GatewayParts _parts;
    // Held by reference, so the container must outlive the probes.
    const StateContainer &_container;
    // Must hold a callable: repairConnection() calls it without a check.
    std::function<QCoro::Task<bool>()> _repair;
};
