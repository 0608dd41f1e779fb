#pragma once

#include "common/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AnalyticsQueueStore;
class GeneralQueue;
struct AnalyticsContext;

// The optional parts of a crash report: extra properties (after the standard
// ones) and the version and environment of the process that crashed, when it
// was not this one.
struct WindowsCrashDetails {
    Json properties = Json::object();
    std::optional<QString> sourceAppVersion;
    std::optional<QString> sourceTelemetryEnvironment;
};

// The crash-rate metric's events (crashes, errors, session starts, marker
// drops) in the general queue, each once per deduplication key; every answer
// is true once the event is queued and the queue is on disk.
class AnalyticsDiagnostics final {
public:
    AnalyticsDiagnostics(AnalyticsContext &ctx, GeneralQueue &general, AnalyticsQueueStore &store,
                         std::function<void()> startFlush);

    QCoro::Task<bool> trackCrash(bool fatal, QString crashKind, QString errorType, qint64 timeMs, QString reason,
                                 QString sessionId, std::optional<QString> stack, WindowsCrashDetails details);
    QCoro::Task<bool> trackSessionStart(qint64 timeMs, QString sessionId, std::optional<QString> sourceAppVersion,
                                        std::optional<QString> sourceTelemetryEnvironment);
    QCoro::Task<bool> trackMarkerDrop(qint64 droppedCrashMarkers, qint64 droppedSessionMarkers,
                                      std::optional<qint64> newestDroppedMs, std::optional<qint64> oldestDroppedMs);

private:
    QCoro::Task<bool> enqueue(QString dedupKey, QString eventType, qint64 timeMs, Json props,
                              std::optional<QString> sourceAppVersion, std::optional<QString> sourceEnvironment);

    AnalyticsContext &_ctx;
    GeneralQueue &_general;
    AnalyticsQueueStore &_store;
    std::function<void()> _startFlush;
};
