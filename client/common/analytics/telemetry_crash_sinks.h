/*
 * Adapts the crash sink interface to two existing services: the three track calls go to analytics
 * and return its yes or no, while recordCrash goes to the outbox and returns nothing.
 */
#pragma once

#include "common/analytics/crash_sinks.h"

class Analytics;
class ClientReportOutbox;

// Crash reports to the analytics client's crash-rate events and the
// client-report outbox of this process.
class TelemetryCrashSinks final : public CrashSinks {
public:
    TelemetryCrashSinks(Analytics &analytics, ClientReportOutbox &outbox) : _analytics(analytics), _outbox(outbox) {}

    QCoro::Task<bool> trackCrash(CrashEvent event) override;
    QCoro::Task<bool> trackSessionStart(qint64 timeMs, QString sessionId, std::optional<QString> appVersion,
                                        std::optional<QString> telemetryEnvironment) override;
    QCoro::Task<bool> trackMarkerDrop(qint64 droppedCrashes, qint64 droppedSessions, std::optional<qint64> newestMs,
                                      std::optional<qint64> oldestMs) override;
    QCoro::Task<> recordCrash(QString kind, QString name, qint64 occurredAtMs, std::optional<QString> reason,
                              std::optional<QString> stack) override;

private:
    // Both services are borrowed, not owned, so whoever builds a sink must keep them alive for as
    // long as it is used.
    Analytics &_analytics;
    ClientReportOutbox &_outbox;
};
