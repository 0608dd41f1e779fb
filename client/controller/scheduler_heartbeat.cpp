/*
 * Connects the heartbeat with the scheduler's session, receipt outbox, selection and observation.
 * Before a request the account is bound and the runtime refreshed, and the session issues a
 * ticket. The reply comes back with that ticket, and the session decides whether it is accepted.
 * Receipts are read from the outbox for sending and acknowledged there afterwards.
 */
#include "controller/scheduler_heartbeat.h"

#include "common/caught.h"
#include "manager/scheduler/network_observation.h"
#include "manager/scheduler/scheduler_receipts.h"
#include "manager/scheduler/scheduler_selection.h"
#include "manager/scheduler/scheduler_session.h"

#include <exception>

SchedulerHeartbeat::SchedulerHeartbeat(Parts parts) : _parts(std::move(parts)) {}

// Bound first, so that the refresh already works with this account.
void SchedulerHeartbeat::bindAndRefresh(qint64 uid) {
    _parts.session->bindAccount(uid);
    if (_parts.refresh) _parts.refresh();
}

QString SchedulerHeartbeat::contextFor(qint64 uid) {
    bindAndRefresh(uid);
    return _parts.session->schedulerContext();
}

// A failed read is returned as an error result, so the caller needs no handler of its own.
QCoro::Task<Result<std::vector<Json>>> SchedulerHeartbeat::pendingReceipts() {
    using R = Result<std::vector<Json>>;
    SchedulerReceiptOutbox *outbox = _parts.outbox;
    std::exception_ptr failure;
    try {
        QCoro::Task<QList<Json>> reading = outbox->pending();
        const QList<Json> pending = co_await std::move(reading);
        co_return R::success(std::vector<Json>(pending.begin(), pending.end()));
    } catch (...) {
        failure = std::current_exception();
    }
    co_return R::error(exceptionMessage(failure));
}

QCoro::Task<> SchedulerHeartbeat::acknowledgeReceipts(QStringList sentIds, Json acks) {
    QCoro::Task<> acknowledging = _parts.outbox->acknowledge(std::move(sentIds), std::move(acks));
    co_await std::move(acknowledging);
}

SchedulerRequestTicket SchedulerHeartbeat::beginRequest(qint64 uid, const QString &context) {
    bindAndRefresh(uid);
    return _parts.session->beginRequest(context);
}

// The token and the copied parts are taken before the first wait, because this object may be gone
// after it; from then on no member is touched. A reply that is not accepted skips the receipt
// delivery only: hint, observation and refresh still get their turn, with the ticket to judge by.
QCoro::Task<> SchedulerHeartbeat::acceptReply(Json data, SchedulerRequestTicket ticket) {
    const Lifetime::Token life = _lifetime.token();
    const Parts parts = _parts;
    // A policy of thousands of entries is checked off the UI thread.
    QCoro::Task<bool> accepting = parts.session->acceptInWorker(data, ticket);
    const bool accepted = co_await std::move(accepting);
    if (life.ended()) co_return;
    if (accepted) {
        QCoro::Task<> delivery = parts.outbox->acceptDelivery(data, parts.session->schedulerContext());
        co_await std::move(delivery);
        if (life.ended()) co_return;
    }
    ingestLegacySchedulerHint(data, ticket, *parts.session, *parts.selection);
    parts.observation->ingest(data, ticket.schedulerContext, ticket.sequence);
    if (parts.refresh) parts.refresh();
}
