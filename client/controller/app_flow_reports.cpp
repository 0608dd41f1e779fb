/*
 * Routes the connect flow's reports to the telemetry queue, analytics and the outbox. Work that
 * suspends is started detached, so reporting never holds the flow up or hands it a result. The
 * pointers are not owned and must outlive the tasks started on them.
 */
#include "controller/app_flow_reports.h"

#include "common/analytics/analytics.h"
#include "common/analytics/client_report_outbox.h"
#include "common/detached_task.h"
#include "state/global_state.h"

#include <QUuid>

namespace {

QCoro::Task<> recordQuietly(ClientReportOutbox *outbox, ReportStep step) {
    QCoro::Task<> recording = outbox->record(std::move(step));
    co_await std::move(recording);
}

QCoro::Task<> trafficDayQuietly(Analytics *analytics) {
    QCoro::Task<> tracking = analytics->trackWindowsTrafficDailyDirect();
    co_await std::move(tracking);
}

}  // namespace

void AppFlowReports::queueTelemetryEvent(Json event) { _global.queueTelemetryEvent(std::move(event)); }

void AppFlowReports::trackAnalytics(QString name, Json properties) {
    if (_analytics) _analytics->track(name, std::move(properties));
}

void AppFlowReports::trackTrafficDay() {
    if (_analytics) runDetached(trafficDayQuietly(_analytics));
}

void AppFlowReports::recordReport(ReportStep step) {
    if (_outbox) runDetached(recordQuietly(_outbox, std::move(step)));
}

// The local id is 32 hexadecimal digits, without braces or dashes.
QString AppFlowReports::newFlowId() {
    if (_outbox) return _outbox->newFlowId();
    return QUuid::createUuid().toString(QUuid::Id128);
}
