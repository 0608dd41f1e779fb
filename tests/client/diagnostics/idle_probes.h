#pragma once

// The diagnostics page's probes for tests that only open the page: every
// check answers well at once, nothing is repaired, so the page runs without a
// network.

#include "views/diagnostics/diagnostics_probes.h"

#include <QString>

class IdleDiagnosticsProbes final : public DiagnosticsProbes {
public:
    QCoro::Task<bool> probeInternet() override { co_return true; }
    QCoro::Task<bool> checkGateway() override { co_return true; }
    std::optional<DiagnosticsEndpoint> lastControlEndpoint() const override { return std::nullopt; }
    DiagnosticsCfPick cfPick() const override { return {}; }
    QString listVersion() const override { return QStringLiteral("2026-12-16.3"); }
    DiagnosticsSession session() const override { return {}; }
    QCoro::Task<bool> fetchSubscription() override { co_return true; }
    CoreStatus coreStatus() const override { return CoreStatus::disconnected; }
    qint64 clockOffsetMs() const override { return 0; }
    QCoro::Task<bool> repairConnection() override { co_return true; }
    QCoro::Task<> optimizeCloudflare() override { co_return; }
    QCoro::Task<> refreshEndpoints() override { co_return; }
};
