/*
 * Declares the adapter through which the heartbeat reaches the scheduler, with a request's ticket
 * passed back along with its reply.
 */
#pragma once

// The heartbeat's side of the program's scheduler: its session, selection,
// receipts, network observation and runtime refresh.

#include "common/lifetime.h"
#include "controller/scheduler_parts.h"
#include "manager/heartbeat/heartbeat_scheduler.h"

#include <functional>
#include <memory>

class SchedulerHeartbeat final : public HeartbeatScheduler {
public:
    using Parts = SchedulerParts;

    explicit SchedulerHeartbeat(Parts parts);

    [[nodiscard]] QString contextFor(qint64 uid) override;
    QCoro::Task<Result<std::vector<Json>>> pendingReceipts() override;
    QCoro::Task<> acknowledgeReceipts(QStringList sentIds, Json acks) override;
    SchedulerRequestTicket beginRequest(qint64 uid, const QString &context) override;
    QCoro::Task<> acceptReply(Json data, SchedulerRequestTicket ticket) override;

private:
    void bindAndRefresh(qint64 uid);

    Parts _parts;
    // Gives acceptReply the token by which it notices, after a wait, that this object has ended
    // and the rest of the reply must be dropped.
    Lifetime _lifetime;
};
