#pragma once

// The client-report outbox as the program makes it: over one gateway client,
// which carries the reports ("/client/events", "/client/crash") and names the
// install, and over a preferences store. The process's outbox
// (clientReportOutbox()) is this over the shared gateway client and the
// application's preferences; tests make it over a client of their own.

#include "common/analytics/client_report_outbox.h"
#include "common/analytics/gateway_report_sender.h"

#include <functional>
#include <memory>
#include <optional>

class AnalyticsStateStore;
class GatewayClient;

// Who the program's records are from: the install id the gateway client holds
// (empty until it has loaded or made one), the program's version, the
// system's, and the device the reports name ("windows"). The system's name
// does not change while the program runs: it is read at the first record
// that needs it and kept (every heartbeat's report names it).
class GatewayReportIdentity final : public ReportIdentitySource {
public:
    // `systemName`: default the name of the running system (from its release file).
    explicit GatewayReportIdentity(const GatewayClient &client, std::function<QString()> systemName = {});

    [[nodiscard]] QString installId() const override;
    [[nodiscard]] QString appVersion() const override;
    [[nodiscard]] QString osVersion() const override;
    [[nodiscard]] QString device() const override;

private:
    const GatewayClient &_client;
    std::function<QString()> _systemName;
    mutable std::optional<QString> _osVersion;
};

class GatewayReports final {
public:
    GatewayReports(GatewayClient &client, std::shared_ptr<AnalyticsStateStore> store);
    GatewayReports(const GatewayReports &) = delete;
    GatewayReports &operator=(const GatewayReports &) = delete;

    [[nodiscard]] ClientReportOutbox &outbox() { return _outbox; }

private:
    GatewayReportSender _sender;
    GatewayReportIdentity _identity;
    ClientReportOutbox _outbox;
};
