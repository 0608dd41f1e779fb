#pragma once

// The heartbeat's side of the program's scheduler: its session, selection,
// receipts, network observation and runtime refresh.

#include "manager/heartbeat/heartbeat_scheduler.h"

#include <functional>
#include <memory>

class NetworkObservation;
class SchedulerReceiptOutbox;
class SchedulerSelection;
class SchedulerSession;

class SchedulerHeartbeat final : public HeartbeatScheduler {
public:
    struct Parts {
        SchedulerSession *session = nullptr;        // required
        SchedulerSelection *selection = nullptr;    // required
        SchedulerReceiptOutbox *outbox = nullptr;   // required
        NetworkObservation *observation = nullptr;  // required
        std::function<void()> refresh{};            // none: nothing to refresh
    };

    explicit SchedulerHeartbeat(Parts parts);

    [[nodiscard]] QString contextFor(qint64 uid) override;
    QCoro::Task<Result<std::vector<Json>>> pendingReceipts() override;
    QCoro::Task<> acknowledgeReceipts(QStringList sentIds, Json acks) override;
    SchedulerRequestTicket beginRequest(qint64 uid, const QString &context) override;
    QCoro::Task<> acceptReply(Json data, SchedulerRequestTicket ticket) override;

private:
    void bindAndRefresh(qint64 uid);

    Parts _parts;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
