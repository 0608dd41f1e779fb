#pragma once

#include "common/analytics/analytics_settings.h"
#include "common/json.h"
#include "models/result.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AnalyticsQueueStore;
class ClockTimer;
class PreferencesStore;
class QNetworkAccessManager;
class Registry;

// The optional parts of a crash report: extra properties (after the standard
// ones) and the version and environment of the process that crashed, when it
// was not this one.
struct WindowsCrashDetails {
    Json properties = Json::object();
    std::optional<QString> sourceAppVersion;
    std::optional<QString> sourceTelemetryEnvironment;
};

// The product-analytics client. Events wait in three persisted queues (direct
// retention items, retention items, ordinary events) and leave in batches of
// at most 20 for the analytics service; retention items also travel to the
// gateway inside the heartbeat. Nothing here throws into a caller: every
// operation logs its failure and answers false or nothing. All of it runs on
// the UI thread; the disk is touched on a background thread of its own.
class Analytics final {
public:
    // Signs a retention event with the gateway session (activity date, event
    // id, event type); none while there is no session.
    using RetentionSigner = std::function<std::optional<Json>(const QString &activityDate, const QString &eventId,
                                                              const QString &eventType)>;

    struct Dependencies {
        std::shared_ptr<PreferencesStore> prefs;
        std::shared_ptr<Registry> registry;
        RetentionSigner signer;
        AnalyticsSettings settings;
    };

    explicit Analytics(Dependencies deps);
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

    // The calendar date at UTC+8, "yyyy-MM-dd".
    [[nodiscard]] static QString businessDayFor(const QDateTime &time);
    // The instant the business day begins (its UTC+8 midnight), in ms since the
    // epoch; "invalid business day" unless the text has three numeric parts.
    [[nodiscard]] static Result<qint64> businessDayStartUtcMs(const QString &businessDay);
    [[nodiscard]] static QString eventIdFor(const QString &eventType, const QString &installId,
                                            const QString &activityDate);
    [[nodiscard]] static QString directDailyEventIdFor(const QString &installId, const QString &businessDay);
    [[nodiscard]] static QString directInstallEventIdFor(const QString &installId);
    [[nodiscard]] static QString windowsDiagnosticEventIdFor(const QString &eventType, const QString &installId,
                                                             const QString &dedupKey);
    // Masks user folders (Windows profile folders, "/home/<name>", $HOME) and
    // secret query values, trims and cuts to `maxLength` characters.
    [[nodiscard]] static QString sanitizeCrashText(const QString &text, int maxLength);

    // What callers and tests may observe.
    [[nodiscard]] bool enabled() const { return _enabled; }
    [[nodiscard]] bool loaded() const { return _loaded; }
    [[nodiscard]] bool flushing() const { return _flushing; }
    [[nodiscard]] const QString &endpoint() const { return _endpoint; }
    [[nodiscard]] const QString &deviceId() const { return _deviceId; }
    [[nodiscard]] int generalCount() const { return int(_general.size()); }
    [[nodiscard]] int retentionCount() const { return int(_retention.size()); }
    [[nodiscard]] int directCount() const { return int(_direct.size()); }
    [[nodiscard]] std::vector<Json> generalEvents() const;
    [[nodiscard]] const std::vector<Json> &retentionItems() const { return _retention; }
    [[nodiscard]] const std::vector<Json> &directItems() const { return _direct; }
    // Writes, flushes and enqueues of this client still running.
    [[nodiscard]] int running() const { return _busy; }
    [[nodiscard]] bool idle() const { return _busy == 0; }

    // Internals, shared by the delivery and the retention code.
    QCoro::Task<void> _flush();
    QCoro::Task<void> _persist();
    void _persistQueue();
    QCoro::Task<bool> _persistQueueChecked();
    void _pruneRetention();
    [[nodiscard]] bool _hasPending() const;
    bool _enhanceSignature(Json &event);
    [[nodiscard]] Json _toAmplitudeEvent(const Json &event) const;
    [[nodiscard]] Result<Json> _toDirectAmplitudeEvent(const Json &event) const;

private:
    // An ordinary event with an identity of its own in this process, so that a
    // finished request removes exactly the events it carried.
    struct QueuedEvent {
        quint64 seq = 0;
        Json event;
    };
    // Counts a running operation for idle().
    class BusyGuard {
    public:
        explicit BusyGuard(Analytics &a) : _a(a) { ++_a._busy; }
        ~BusyGuard() { --_a._busy; }
        BusyGuard(const BusyGuard &) = delete;
        BusyGuard &operator=(const BusyGuard &) = delete;

    private:
        Analytics &_a;
    };

    void log(const QString &line) const;
    void startFlush();
    void persistInBackground();
    QCoro::Task<void> loadQueues();
    QCoro::Task<QString> resolveDeviceId();
    QCoro::Task<void> persistOutboxes();
    QCoro::Task<void> _initialiseDirectInstallState();
    QCoro::Task<void> _trackRetention(QString eventType, QString prefKey, QString prefValue,
                                      std::optional<QString> activityDate);
    QCoro::Task<void> _enqueueDirectRetention(QString activityDate, QString eventId, QString eventType, qint64 timeMs);
    QCoro::Task<bool> _enqueueWindowsDiagnostic(QString dedupKey, QString eventType, qint64 timeMs, Json props,
                                                std::optional<QString> sourceAppVersion,
                                                std::optional<QString> sourceEnvironment);
    [[nodiscard]] Json retentionEvent(const QString &eventId, const QString &eventType, const QString &activityDate,
                                      qint64 timeMs, const QString &deviceId) const;
    void trimGeneral();
    [[nodiscard]] Json wireGeneralEvent(QueuedEvent &stored);
    QCoro::Task<Result<int>> post(QByteArray body);

    Dependencies _deps;
    std::unique_ptr<AnalyticsQueueStore> _store;
    std::unique_ptr<QNetworkAccessManager> _nam;

    bool _enabled = false;
    bool _loaded = false;
    QString _apiKey;
    QString _endpoint;
    QString _deviceId;
    QString _appVersion;
    qint64 _buildCode = 0;
    QString _environment = QStringLiteral("unknown");
    std::function<void(const QString &)> _log;

    std::vector<QueuedEvent> _general;
    quint64 _nextSeq = 1;
    std::vector<Json> _retention;
    QSet<QString> _retentionIds;
    std::vector<Json> _direct;
    QSet<QString> _directIds;
    // A queue whose stored list could not be read is never written back: the
    // partial copy in memory would replace what is still on disk.
    bool _generalWritable = false;
    bool _retentionWritable = false;
    bool _directWritable = false;

    std::unique_ptr<ClockTimer> _flushTimer;
    bool _flushing = false;
    bool _newInstallBusy = false;
    QString _trafficMarkedDay;
    int _busy = 0;
};
