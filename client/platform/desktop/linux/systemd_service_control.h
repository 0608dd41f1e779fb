#pragma once

// The helper service under systemd. The query reads the unit's load and
// active state; the installation runs, behind pkexec, one argument vector:
// systemd-run starts the verified host with the verified helper as a
// transient unit, or systemctl restarts the unit a registration already has.
// A transient unit does not outlive a reboot: the next TUN request installs
// it again.

#include "platform/services/service_control.h"

#include <QString>

#include <chrono>
#include <optional>

// "LoadState=...\nActiveState=..." of systemctl show; none when unreadable.
[[nodiscard]] std::optional<ServiceQuery> parseSystemdShow(const QString &output);

class PkexecElevation final : public Elevation {
public:
    // Time for the user to answer the prompt and the command to run.
    static constexpr std::chrono::milliseconds limit{120'000};
    QCoro::Task<Result<void, ServiceError>> run(QString program, QStringList arguments) override;
};

struct SystemdServiceOptions {
    QString unit = QStringLiteral("PelkoClientHelperService.service");
    QString hostPath;    // pelko-service-host, the service manager's part of the helper
    QString helperPath;  // PelkoClientHelperService
    QString hostSha256;
    QString helperSha256;
};

class SystemdServiceControl final : public ServiceControl {
public:
    static constexpr std::chrono::milliseconds queryLimit{5000};

    SystemdServiceControl(Elevation &elevation, SystemdServiceOptions options);
    QCoro::Task<Result<ServiceQuery, ServiceError>> query() override;
    QCoro::Task<Result<void, ServiceError>> installAndStart(bool replace) override;

private:
    Elevation &_elevation;
    SystemdServiceOptions _options;
};
