#pragma once

// What the diagnostics page asks of the rest of the client: the reachability
// probes, the endpoint pool's records, the session, the engine's status and
// the gateway's clock offset, and the repairs its fixes run. The program's is
// GatewayDiagnosticsProbes; the page puts its own time limit on every wait.

#include "enum/enums.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// The endpoint and address that last carried a "control" request.
struct DiagnosticsEndpoint {
    QString provider;
    QString host;
    QString ip;
};

// The preferred CDN addresses and when they were picked.
struct DiagnosticsCfPick {
    QStringList ips;
    std::optional<QDateTime> at;
};

// A gateway session: a user id of 1 or more with both session keys.
struct DiagnosticsSession {
    bool active = false;
    qint64 uid = 0;
};

class DiagnosticsProbes {
public:
    virtual ~DiagnosticsProbes() = default;

    // A TCP connection to the public resolver's port 443 went through.
    virtual QCoro::Task<bool> probeInternet() = 0;
    // The gateway answered the version check.
    virtual QCoro::Task<bool> checkGateway() = 0;
    [[nodiscard]] virtual std::optional<DiagnosticsEndpoint> lastControlEndpoint() const = 0;
    [[nodiscard]] virtual DiagnosticsCfPick cfPick() const = 0;
    [[nodiscard]] virtual QString listVersion() const = 0;
    [[nodiscard]] virtual DiagnosticsSession session() const = 0;
    // A subscription whose engine configuration is not blank.
    virtual QCoro::Task<bool> fetchSubscription() = 0;
    [[nodiscard]] virtual CoreStatus coreStatus() const = 0;
    // Server time minus local time from the last verified answer; 0 before any.
    [[nodiscard]] virtual qint64 clockOffsetMs() const = 0;

    // The fixes. A failure is only logged by whoever runs them.
    virtual QCoro::Task<bool> repairConnection() = 0;
    virtual QCoro::Task<> optimizeCloudflare() = 0;
    virtual QCoro::Task<> refreshEndpoints() = 0;
};
