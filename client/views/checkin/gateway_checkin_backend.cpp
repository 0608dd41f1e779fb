/*
 * Forwards check-in calls to the gateway client and the report outbox, both held by reference and
 * so needing to outlive this object, and filters only the configuration answer.
 */
#include "views/checkin/gateway_checkin_backend.h"

#include "common/analytics/client_report_outbox.h"
#include "common/antiblock/config_fetch.h"
#include "common/antiblock/gateway_client.h"
#include "common/detached_task.h"

GatewayCheckinBackend::GatewayCheckinBackend(GatewayClient &gateway, ClientReportOutbox &reports)
    : _gateway(gateway), _reports(reports) {}

bool GatewayCheckinBackend::hasAccount() const { return _gateway.hasSession() && !_gateway.installId().isEmpty(); }

QCoro::Task<std::optional<Json>> GatewayCheckinBackend::remoteConfig() {
    auto fetch = _gateway.config().fetch();
    const GwOutcome<GwResult> answer = co_await std::move(fetch);
    // The order matters: the outcome is tested before its value is read, and data before it is
    // dereferenced; any failed test gives none.
    if (!answer || answer.value().code != 0 || !answer.value().data || !answer.value().data->is_object())
        co_return std::nullopt;
    co_return std::optional<Json>(*answer.value().data);
}

QCoro::Task<std::optional<Json>> GatewayCheckinBackend::status() { return _gateway.dailyCheckinStatus(); }

QCoro::Task<std::optional<GwResult>> GatewayCheckinBackend::claim() { return _gateway.dailyCheckin(); }

QString GatewayCheckinBackend::newFlowId() { return _reports.newFlowId(); }

QCoro::Task<> GatewayCheckinBackend::report(ReportStep step) { return _reports.record(std::move(step)); }

// The flush may still be running after this returns, so the outbox must outlive it.
void GatewayCheckinBackend::flushReports() { runDetached(_reports.flushEvents()); }
