#pragma once

#include "common/analytics/analytics_diagnostic.h"
#include "common/analytics/analytics_ids.h"
#include "common/analytics/analytics_retention.h"
#include "common/analytics/analytics_settings.h"
#include "common/json.h"
#include "common/result.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AnalyticsDelivery;
class AnalyticsDirectRetention;
class AnalyticsQueueStore;
class EventOutbox;
class GeneralQueue;
class PreferencesStore;
class Registry;
struct AnalyticsContext;

// The product-analytics client. Events wait in three persisted queues (direct
// retention items, retention items, ordinary events) and leave in batches of
// at most 20 for the analytics service; retention items also travel to the
// gateway inside the heartbeat. Nothing here throws into a caller: every
// operation logs its failure and answers false or nothing. All of it runs on
// the UI thread; the disk is touched on a background thread of its own, and
// queue changes are written behind (flushToDisk writes what is pending).
//
// The parts, each with one job: the queues in memory (analytics_queues.h),
// their disk (analytics_queue_store.h), delivery to the service
// (analytics_delivery.h), retention and direct retention events
// (analytics_retention.h, analytics_direct_retention.h), the crash-rate
// events (analytics_diagnostic.h) and the ids and calendar (analytics_ids.h).
class Analytics final {
public:
    using RetentionSigner = AnalyticsRetention::Signer;

    struct Dependencies {
        std::shared_ptr<PreferencesStore> prefs;
        std::shared_ptr<Registry> registry;
        RetentionSigner signer;
        AnalyticsSettings settings;
    };

    explicit Analytics(Dependencies deps);
    // Writes the queue changes still pending and waits for them. Only an idle
    // client may go: a running operation would resume into a freed one.
    ~Analytics();
    Analytics(const Analytics &) = delete;
    Analytics &operator=(const Analytics &) = delete;

    // The process-wide client over the application's preferences, the user's
    // registry, the shared gateway and the build's settings; never freed.
    static Analytics &instance();

    // Loads settings and (the first time) the stored queues, then starts delivery.
    QCoro::Task<void> init(QString appVersion, std::function<void(const QString &)> log);
    // Queues an ordinary event; no disk or network work on the caller's path.
    void track(const QString &eventType, Json props = Json::object());
    // Writes every queue change not yet on disk and waits until it is; true
    // when everything was written. The application's exit awaits this (under
    // its own time limit): queue changes are otherwise written a short delay
    // after they happen.
    QCoro::Task<bool> flushToDisk();

    // Retention: once per install and business day (or per install).
    QCoro::Task<void> trackDailyActive();
    QCoro::Task<void> trackVpnActiveDaily();
    QCoro::Task<void> trackFirstOpen();
    // Up to 64 copies of the retention events the gateway has not acknowledged.
    QCoro::Task<std::vector<Json>> pendingGatewayEvents();
    // The heartbeat answer's "retention_event_acks".
    QCoro::Task<void> acknowledgeGateway(Json acks);

    // Direct retention: the day's traffic event and the one new-install event.
    QCoro::Task<void> trackWindowsTrafficDailyDirect();
    [[nodiscard]] bool trafficMarkedToday() const;
    QCoro::Task<void> trackWindowsNewInstallDirect();

    // Diagnostic events of the crash-rate metric; true once the event is in the
    // general queue and that queue was written.
    using CrashDetails = WindowsCrashDetails;
    QCoro::Task<bool> trackWindowsCrashDirect(bool fatal, QString crashKind, QString errorType, qint64 timeMs,
                                              QString reason, QString sessionId, std::optional<QString> stack,
                                              CrashDetails details = {});
    QCoro::Task<bool> trackWindowsSessionStartDirect(qint64 timeMs, QString sessionId,
                                                     std::optional<QString> sourceAppVersion,
                                                     std::optional<QString> sourceTelemetryEnvironment);
    QCoro::Task<bool> trackWindowsMarkerDropDirect(qint64 droppedCrashMarkers, qint64 droppedSessionMarkers,
                                                   std::optional<qint64> newestDroppedMs,
                                                   std::optional<qint64> oldestDroppedMs);

    // The calendar and identifiers (analytics_ids.h).
    [[nodiscard]] static QString businessDayFor(const QDateTime &time) { return AnalyticsIds::businessDayFor(time); }
    [[nodiscard]] static Result<qint64> businessDayStartUtcMs(const QString &businessDay) {
        return AnalyticsIds::businessDayStartUtcMs(businessDay);
    }
    [[nodiscard]] static QString eventIdFor(const QString &eventType, const QString &installId,
                                            const QString &activityDate) {
        return AnalyticsIds::eventIdFor(eventType, installId, activityDate);
    }
    [[nodiscard]] static QString directDailyEventIdFor(const QString &installId, const QString &businessDay) {
        return AnalyticsIds::directDailyEventIdFor(installId, businessDay);
    }
    [[nodiscard]] static QString directInstallEventIdFor(const QString &installId) {
        return AnalyticsIds::directInstallEventIdFor(installId);
    }
    [[nodiscard]] static QString windowsDiagnosticEventIdFor(const QString &eventType, const QString &installId,
                                                             const QString &dedupKey) {
        return AnalyticsIds::windowsDiagnosticEventIdFor(eventType, installId, dedupKey);
    }
    [[nodiscard]] static QString sanitizeCrashText(const QString &text, int maxLength) {
        return AnalyticsIds::sanitizeCrashText(text, maxLength);
    }

    // What callers and tests may observe.
    [[nodiscard]] bool enabled() const;
    [[nodiscard]] bool loaded() const;
    [[nodiscard]] bool flushing() const;
    [[nodiscard]] const QString &endpoint() const;
    [[nodiscard]] const QString &deviceId() const;
    [[nodiscard]] int generalCount() const;
    [[nodiscard]] int retentionCount() const;
    [[nodiscard]] int directCount() const;
    [[nodiscard]] std::vector<Json> generalEvents() const;
    [[nodiscard]] const std::vector<Json> &retentionItems() const;
    [[nodiscard]] const std::vector<Json> &directItems() const;
    // Operations of this client still running (flushes, enqueues, queue
    // writes under way); a write still waiting for its delay is not one.
    [[nodiscard]] int running() const;
    [[nodiscard]] bool idle() const { return running() == 0; }
    // Queue changes not yet handed to the disk, or being written.
    [[nodiscard]] bool writePending() const;

private:
    QCoro::Task<void> loadQueues();
    void startFlush();

    // Declared in the order they depend on one another: each part is built
    // after, and destroyed before, what it holds a reference to.
    std::unique_ptr<AnalyticsContext> _ctx;
    std::unique_ptr<GeneralQueue> _general;
    std::unique_ptr<EventOutbox> _retentionOutbox;
    std::unique_ptr<EventOutbox> _directOutbox;
    std::unique_ptr<AnalyticsQueueStore> _store;
    std::unique_ptr<AnalyticsRetention> _retention;
    std::unique_ptr<AnalyticsDirectRetention> _direct;
    std::unique_ptr<AnalyticsDiagnostics> _diagnostics;
    std::unique_ptr<AnalyticsDelivery> _delivery;
};
