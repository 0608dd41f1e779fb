#pragma once

#include "common/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// One crash for the crash-rate metric.
struct CrashEvent {
    bool fatal = true;
    QString crashKind;
    QString errorType;
    qint64 timeMs = 0;
    QString reason;
    QString sessionId;
    std::optional<QString> stack;
    Json properties = Json::object();
    // Of the process that crashed, when it was not this one.
    std::optional<QString> sourceAppVersion;
    std::optional<QString> sourceTelemetryEnvironment;
};

// Where crash reports go: the analytics client's diagnostic events and the
// client-report outbox. The crash reporter and the marker pass see only this,
// so they are tested without either. The track operations answer true once
// the event is queued and stored; false when analytics is off or not ready.
class CrashSinks {
public:
    virtual ~CrashSinks() = default;

    virtual QCoro::Task<bool> trackCrash(CrashEvent event) = 0;
    virtual QCoro::Task<bool> trackSessionStart(qint64 timeMs, QString sessionId, std::optional<QString> appVersion,
                                                std::optional<QString> telemetryEnvironment) = 0;
    virtual QCoro::Task<bool> trackMarkerDrop(qint64 droppedCrashes, qint64 droppedSessions,
                                              std::optional<qint64> newestMs, std::optional<qint64> oldestMs) = 0;
    // A client-report crash record ("crash", "fatal", "init_failed", …).
    virtual QCoro::Task<> recordCrash(QString kind, QString name, qint64 occurredAtMs, std::optional<QString> reason,
                                      std::optional<QString> stack) = 0;
};
