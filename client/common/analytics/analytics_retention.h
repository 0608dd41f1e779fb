#pragma once

#include "common/json.h"

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class AnalyticsQueueStore;
class EventOutbox;
struct AnalyticsContext;

// The ten keys of a retention (or direct retention) event, in order.
[[nodiscard]] Json buildRetentionEvent(const AnalyticsContext &ctx, const QString &eventId, const QString &eventType,
                                       const QString &activityDate, qint64 timeMs, const QString &deviceId);

// Retention events: at most one per install and business day (or per
// install), kept in the retention outbox until both the analytics service and
// the gateway (inside the heartbeat) have accepted them, or for 14 days;
// signed with the gateway session once there is one. Queued whether or not
// the analytics service is switched on.
class AnalyticsRetention final {
public:
    // Signs a retention event with the gateway session (activity date, event
    // id, event type); none while there is no session.
    using Signer = std::function<std::optional<Json>(const QString &activityDate, const QString &eventId,
                                                     const QString &eventType)>;

    AnalyticsRetention(AnalyticsContext &ctx, EventOutbox &outbox, AnalyticsQueueStore &store, Signer signer,
                       std::function<void()> startFlush);

    QCoro::Task<void> trackDailyActive();
    QCoro::Task<void> trackVpnActiveDaily();
    QCoro::Task<void> trackFirstOpen();
    // Up to 64 copies of the events the gateway has not acknowledged.
    QCoro::Task<std::vector<Json>> pendingGatewayEvents();
    // The heartbeat answer's "retention_event_acks".
    QCoro::Task<void> acknowledgeGateway(Json acks);

    // Signs a stored event in place, once; true when it was signed now.
    bool sign(Json &event) const;
    // Drops the items both sides accepted and those older than 14 days; true
    // when any left.
    bool prune();

private:
    QCoro::Task<void> track(QString eventType, QString prefKey, QString prefValue, std::optional<QString> activityDate);

    AnalyticsContext &_ctx;
    EventOutbox &_outbox;
    AnalyticsQueueStore &_store;
    Signer _signer;
    std::function<void()> _startFlush;
    // What each marker key is known to hold, as read or written here: the
    // heartbeat asks for the day's events at every beat, and a marker that
    // already holds the day needs no trip to the disk thread. Nothing else
    // writes these keys (clearing the store ends the process).
    QHash<QString, QString> _markers;
};
