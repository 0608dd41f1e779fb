/*
 * Forwards scheduler calls to the session, outbox, selection and observation it was given, and
 * keeps no state beyond those parts. Each step of a request is a separate call here, so the caller
 * sets the order: bind the account, begin the request, then pass on the pieces of the reply.
 */
#include "controller/scheduler_neighbours.h"

#include "manager/scheduler/network_observation.h"
#include "manager/scheduler/scheduler_receipts.h"
#include "manager/scheduler/scheduler_selection.h"
#include "manager/scheduler/scheduler_session.h"

SchedulerNeighbours::SchedulerNeighbours(Parts parts) : _parts(std::move(parts)) {}

void SchedulerNeighbours::bindAccount(qint64 uid) { _parts.session->bindAccount(uid); }

void SchedulerNeighbours::refreshSchedulerRuntime() {
    if (_parts.refresh) _parts.refresh();
}

void SchedulerNeighbours::rotateNetwork() { _parts.session->rotateNetwork(); }

QString SchedulerNeighbours::schedulerContext() const { return _parts.session->schedulerContext(); }

// Neither binds an account nor refreshes the runtime, unlike the heartbeat's beginRequest.
SchedulerRequestTicket SchedulerNeighbours::beginRequest(const QString &context) {
    return _parts.session->beginRequest(context);
}

QCoro::Task<bool> SchedulerNeighbours::acceptAssignment(nlohmann::ordered_json data, SchedulerRequestTicket ticket) {
    // A policy of thousands of entries is checked off the UI thread.
    QCoro::Task<bool> accepting = _parts.session->acceptInWorker(std::move(data), std::move(ticket));
    co_return co_await std::move(accepting);
}

// The delivery is filed under the session's context at the moment of this call, not the one the
// request was made with.
QCoro::Task<void> SchedulerNeighbours::acceptReceiptDelivery(nlohmann::ordered_json data) {
    QCoro::Task<> accepting = _parts.outbox->acceptDelivery(std::move(data), _parts.session->schedulerContext());
    co_await std::move(accepting);
}

// The leading colons are needed: inside the class the plain name finds this method and hides the
// free function.
void SchedulerNeighbours::ingestLegacySchedulerHint(const nlohmann::ordered_json &data,
                                                    const SchedulerRequestTicket &ticket) {
    ::ingestLegacySchedulerHint(data, ticket, *_parts.session, *_parts.selection);
}

void SchedulerNeighbours::ingestNetworkObservation(const nlohmann::ordered_json &data, const QString &context,
                                                   qint64 sequence) {
    _parts.observation->ingest(data, context, sequence);
}

nlohmann::ordered_json SchedulerNeighbours::observationRequestFields() const {
    return _parts.observation->requestFields();
}
