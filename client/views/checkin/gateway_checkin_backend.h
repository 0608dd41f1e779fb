#pragma once

// The program's check-in backend: the gateway client's configuration, status
// and claim, and the process-wide client-report outbox.

#include "views/checkin/checkin_backend.h"

class ClientReportOutbox;
class GatewayClient;

class GatewayCheckinBackend final : public CheckinBackend {
public:
    GatewayCheckinBackend(GatewayClient &gateway, ClientReportOutbox &reports);

    [[nodiscard]] bool hasAccount() const override;
    QCoro::Task<std::optional<Json>> remoteConfig() override;
    QCoro::Task<std::optional<Json>> status() override;
    QCoro::Task<std::optional<GwResult>> claim() override;
    [[nodiscard]] QString newFlowId() override;
    QCoro::Task<> report(ReportStep step) override;
    void flushReports() override;

private:
    GatewayClient &_gateway;
    ClientReportOutbox &_reports;
};
