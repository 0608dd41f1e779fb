#pragma once

// The client's side of the server-driven scheduler: one random context for the
// signed-in account on the current network, numbered tickets for the requests
// that carry it, and the decision whether a reply may change scheduler state.
// A reply counts only when it answers a request of the current context and is
// not older than the last reply accepted.

#include "common/antiblock/scheduler_ticket.h"
#include "common/json.h"
#include "manager/scheduler/scheduler_policy.h"

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace SchedulerCapabilities {
[[nodiscard]] QStringList forPlatform();
}

class SchedulerSession {
public:
    static constexpr int kMaxPolicies = 128;
    static constexpr qint64 kClockSkewSeconds = 120;

    SchedulerSession();

    // The process-wide session.
    static SchedulerSession &instance();

    // Told of every new context (the network observation binds to it).
    void setOnRotate(std::function<void(const QString &context)> onRotate) { _onRotate = std::move(onRotate); }

    [[nodiscard]] const QString &schedulerContext() const { return _context; }
    [[nodiscard]] qint64 lastAcceptedSequence() const { return _lastSequence; }
    [[nodiscard]] qint64 lastServerTime() const { return _lastServerTime; }
    [[nodiscard]] const std::optional<QString> &scopeKey() const { return _scopeKey; }
    [[nodiscard]] const std::shared_ptr<SchedulerPolicyState> &activePolicy() const { return _activePolicy; }
    [[nodiscard]] int policyCount() const { return int(_policies.size()); }
    [[nodiscard]] std::shared_ptr<SchedulerPolicyState> policyFor(const QString &scopeKey) const;

    void bindAccount(qint64 accountId);
    void rotateNetwork();
    SchedulerRequestTicket beginRequest(const QString &schedulerContext);
    // Applies "scheduler_assignment" and "scheduler_v2" of a reply.
    bool accept(const Json &reply, const SchedulerRequestTicket &ticket);
    // The same, with the policy's checks (thousands of entries) made in a
    // worker on a copy; the ticket is judged when the result is applied.
    QCoro::Task<bool> acceptInWorker(Json reply, SchedulerRequestTicket ticket);
    bool acceptLegacyTicket(const SchedulerRequestTicket &ticket);
    [[nodiscard]] bool hasV2Authority() const { return !_policies.empty() || _scopeKey.has_value(); }

private:
    // `prepared`: the policy's draft made beforehand (none: it failed), or
    // null to check the policy here.
    using Prepared = std::optional<SchedulerPolicyDraft>;
    bool acceptChecked(const Json &reply, const SchedulerRequestTicket &ticket, const Prepared *prepared);
    bool acceptPolicy(const Json &policy, const SchedulerRequestTicket &ticket, const Prepared *prepared);
    [[nodiscard]] bool ticketIsCurrent(const SchedulerRequestTicket &ticket) const;

    QString _context;
    qint64 _requestCounter = 0;
    qint64 _lastSequence = 0;
    qint64 _lastServerTime = 0;
    // In insertion order; few entries, so a list serves as the map.
    std::vector<std::pair<QString, std::shared_ptr<SchedulerPolicyState>>> _policies;
    std::optional<qint64> _accountId;
    std::shared_ptr<SchedulerPolicyState> _activePolicy;
    std::optional<QString> _scopeKey;
    qint64 _assignmentRevision = -1;
    std::optional<QString> _cohort;
    std::function<void(const QString &)> _onRotate;
};
