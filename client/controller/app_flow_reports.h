#pragma once

// Where the connect flow's reports go in the program: the telemetry queue of
// the global state, analytics and the client-report outbox (each optional:
// without one its events are dropped, and flow ids are made locally).

#include "manager/connect_flow/flow_roles.h"

class Analytics;
class ClientReportOutbox;
class GlobalState;

class AppFlowReports final : public FlowReports {
public:
    AppFlowReports(GlobalState &global, Analytics *analytics, ClientReportOutbox *outbox)
        : _global(global), _analytics(analytics), _outbox(outbox) {}

    void queueTelemetryEvent(Json event) override;
    void trackAnalytics(QString name, Json properties) override;
    void trackTrafficDay() override;
    void recordReport(ReportStep step) override;
    [[nodiscard]] QString newFlowId() override;

private:
    GlobalState &_global;
    Analytics *_analytics;
    ClientReportOutbox *_outbox;
};
