#pragma once

#include "common/result.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class AnalyticsQueueStore;
class AnalyticsRetention;
class ClockTimer;
class EventOutbox;
class GeneralQueue;
class QNetworkAccessManager;
struct AnalyticsContext;

// Sends the queues to the analytics service in batches of at most 20: the
// direct outbox first, then the retention items the service has not accepted,
// then the general queue; every 8 s while enabled, and at once when a
// producer asks. One flush runs at a time; what a refused or failed request
// carried stays queued for the next one.
class AnalyticsDelivery final {
public:
    AnalyticsDelivery(AnalyticsContext &ctx, GeneralQueue &general, EventOutbox &retentionOutbox,
                      EventOutbox &directOutbox, AnalyticsQueueStore &store, AnalyticsRetention &retention);
    ~AnalyticsDelivery();
    AnalyticsDelivery(const AnalyticsDelivery &) = delete;
    AnalyticsDelivery &operator=(const AnalyticsDelivery &) = delete;

    // (Re)starts the 8 s timer and one flush when enabled; stops it otherwise.
    void restart();
    // Starts a flush nobody awaits; none while the install id was found
    // missing less than kInstallIdRecheck ago.
    void start();
    QCoro::Task<void> flush();
    [[nodiscard]] bool flushing() const { return _flushing; }
    // Something the service has not accepted yet.
    [[nodiscard]] bool hasPending() const;

    // Each event tracked with 20 or more queued starts a flush. Before the
    // gateway has given an install id, every such flush read the preferences
    // file again to look for it: a job on the disk thread and a resumption on
    // the UI thread for each event that came alone, more than the event's own
    // cost. A missing id is looked for again after this long.
    static constexpr std::chrono::milliseconds kInstallIdRecheck{250};

private:
    QCoro::Task<Result<int>> post(QByteArray body);

    AnalyticsContext &_ctx;
    GeneralQueue &_general;
    EventOutbox &_retentionOutbox;
    EventOutbox &_directOutbox;
    AnalyticsQueueStore &_store;
    AnalyticsRetention &_retention;
    std::unique_ptr<QNetworkAccessManager> _nam;
    std::unique_ptr<ClockTimer> _timer;
    bool _flushing = false;
    // When a flush last found no install id (the clock's milliseconds), if ever.
    std::optional<qint64> _installIdMissingAt;
};
