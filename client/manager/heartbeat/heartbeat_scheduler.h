#pragma once

// The scheduler as one heartbeat sees it: the context and receipts a payload
// carries, the ticket of the request that sends it, and the reply it takes
// first. Whoever makes both the heartbeat and the scheduler hands this over.

#include "common/antiblock/scheduler_ticket.h"
#include "common/json.h"
#include "common/result.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <vector>

class HeartbeatScheduler {
public:
    virtual ~HeartbeatScheduler() = default;

    // Binds the session to the gateway user id, refreshes the runtime and
    // answers the context the payload carries.
    [[nodiscard]] virtual QString contextFor(qint64 uid) = 0;
    // Unacknowledged receipts; a failure when their storage cannot be read.
    virtual QCoro::Task<Result<std::vector<Json>>> pendingReceipts() = 0;
    virtual QCoro::Task<> acknowledgeReceipts(QStringList sentIds, Json acks) = 0;
    // Right before the request goes out: its ticket for the payload's context.
    virtual SchedulerRequestTicket beginRequest(qint64 uid, const QString &context) = 0;
    // The data of a reply the gateway accepted the payload with, before
    // anything else reads it: assignment, receipt delivery, hint, observation.
    virtual QCoro::Task<> acceptReply(Json data, SchedulerRequestTicket ticket) = 0;
};
