#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class AnalyticsQueueStore;
class EventOutbox;
struct AnalyticsContext;

// Direct retention events, delivered to the analytics service only: the
// day's traffic-seen event and the one new-install event, each with a stable
// id so that a repeated report of the same fact carries the same insert id.
// The install counts as new only when neither an install id nor the durable
// registry marker existed when this version first ran.
class AnalyticsDirectRetention final {
public:
    AnalyticsDirectRetention(AnalyticsContext &ctx, EventOutbox &outbox, AnalyticsQueueStore &store,
                             std::function<void()> startFlush);

    QCoro::Task<void> trackTrafficDaily();
    // The traffic event of today's business day is already queued.
    [[nodiscard]] bool trafficMarkedToday() const;
    QCoro::Task<void> trackNewInstall();

    // At load: decides the new-install state once, and reads the traffic day.
    QCoro::Task<void> load();

private:
    QCoro::Task<void> initialiseInstallState();
    QCoro::Task<void> enqueue(QString activityDate, QString eventId, QString eventType, qint64 timeMs);

    AnalyticsContext &_ctx;
    EventOutbox &_outbox;
    AnalyticsQueueStore &_store;
    std::function<void()> _startFlush;
    QString _trafficMarkedDay;
    bool _newInstallBusy = false;
};
