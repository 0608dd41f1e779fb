/*
 * Decides which server replies may change the scheduler's assignment and policy. Each request
 * takes a ticket with the current context and a rising number; a reply counts only while that
 * context holds and no later ticket was accepted. An assignment fixes scope, cohort and revision,
 * and a policy must then match that scope before it becomes the active one. Changing the account
 * or network starts a new context, which makes outstanding tickets stale.
 */
#include "manager/scheduler/scheduler_session.h"

#include "common/task/worker.h"
#include "manager/scheduler/scheduler_text.h"

#include <cmath>

using namespace Qt::StringLiterals;
using namespace scheduler;

namespace {

// The wire checks every scope of a reply passes before it is built.
std::optional<SchedulerScope> wireScope(const Json *scope) {
    if (scope == nullptr) return std::nullopt;
    auto built = SchedulerScope::fromJson(*scope);
    if (!built || built->platform != u"windows"_s || built->brand != u"pelko"_s) return std::nullopt;
    return built;
}

}  // namespace

QStringList SchedulerCapabilities::forPlatform() {
    return {u"scheduler-v1"_s, u"network-observation-v1"_s, u"scheduler-v2"_s, u"scheduler-cohort-v1"_s,
            u"scheduler-routes-v1"_s};
}

SchedulerSession::SchedulerSession() : _context(randomHex16()) {}

SchedulerSession &SchedulerSession::instance() {
    static SchedulerSession session;
    return session;
}

std::shared_ptr<SchedulerPolicyState> SchedulerSession::policyFor(const QString &scopeKey) const {
    for (const auto &[key, state] : _policies)
        if (key == scopeKey) return state;
    return nullptr;
}

// Binding the same account again changes nothing. For another one the assignment is forgotten, and
// revision -1 lets the first assignment start at 0.
void SchedulerSession::bindAccount(qint64 accountId) {
    if (_accountId == accountId) return;
    _accountId = accountId;
    _policies.clear();
    _scopeKey.reset();
    _cohort.reset();
    _assignmentRevision = -1;
    rotateNetwork();
}

// Policy objects stay in the list but are invalidated, so a later reply for the same scope ingests
// into the existing object. The assigned scope, cohort and revision survive, while server time
// starts over at 0.
void SchedulerSession::rotateNetwork() {
    _context = randomHex16();
    if (_onRotate) _onRotate(_context);
    _lastServerTime = 0;
    for (const auto &entry : _policies) entry.second->invalidate();
    _activePolicy.reset();
}

SchedulerRequestTicket SchedulerSession::beginRequest(const QString &schedulerContext) {
    return SchedulerRequestTicket{schedulerContext, ++_requestCounter};
}

// Equality is allowed so that one reply can be taken twice, as a legacy hint and as a version-2
// policy. After ticket 6 was accepted, 5 is refused but 6 still passes.
bool SchedulerSession::ticketIsCurrent(const SchedulerRequestTicket &ticket) const {
    return ticket.schedulerContext == _context && ticket.sequence >= _lastSequence;
}

bool SchedulerSession::acceptLegacyTicket(const SchedulerRequestTicket &ticket) {
    if (!ticketIsCurrent(ticket)) return false;
    _lastSequence = ticket.sequence;
    return true;
}

bool SchedulerSession::accept(const Json &reply, const SchedulerRequestTicket &ticket) {
    if (!ticketIsCurrent(ticket) || !reply.is_object()) return false;
    try {
        return acceptChecked(reply, ticket, nullptr);
    } catch (const std::exception &) {
        return false;  // a member of an unexpected kind; what was applied stays
    }
}

QCoro::Task<bool> SchedulerSession::acceptInWorker(Json reply, SchedulerRequestTicket ticket) {
    if (!ticketIsCurrent(ticket) || !reply.is_object()) co_return false;
    Prepared prepared;
    if (const Json *policy = memberOf(reply, "scheduler_v2"); policy != nullptr && policy->is_object()) {
        // The worker gets its own copy of the policy and only prepares it; session state is
        // changed after the wait, back in this coroutine.
        QCoro::Task<Prepared> preparing =
            pelko::task::runInWorker([copy = *policy] { return SchedulerPolicyState::prepare(copy); });
        prepared = co_await std::move(preparing);
    }
    if (!ticketIsCurrent(ticket)) co_return false;  // a newer reply was applied meanwhile
    try {
        // Passing the address tells acceptPolicy that preparation was tried: an empty value then
        // means refusal, whereas the null pointer from accept() means it must ingest the JSON
        // itself.
        co_return acceptChecked(reply, ticket, &prepared);
    } catch (const std::exception &) {
        co_return false;
    }
}

bool SchedulerSession::acceptChecked(const Json &reply, const SchedulerRequestTicket &ticket,
                                     const Prepared *prepared) {
    if (isAbsent(reply, "scheduler_assignment")) {
        // Once a scope has been assigned, a policy without an assignment is refused; before that,
        // it may stand on its own.
        if (_scopeKey) return false;
        return acceptPolicy(reply.at("scheduler_v2"), ticket, prepared);
    }
    const Json &a = reply.at("scheduler_assignment");
    if (!a.is_object()) return false;
    const auto revision = integerAt(a, "revision");
    // Revisions may repeat but not fall: after 7, another 7 passes and 6 is refused.
    if (!revision || *revision < 0 || *revision > kMaxSafeInteger || *revision < _assignmentRevision) return false;
    const Json *v = memberOf(a, "v");
    if (v == nullptr || !v->is_number() || v->get<double>() != 1) return false;
    if (textAt(a, "context") != ticket.schedulerContext) return false;
    // Server time may not run backwards within a context, and must lie within the allowed skew of
    // the local clock on either side.
    const auto serverTime = integerAt(a, "server_time");
    if (!serverTime || *serverTime < _lastServerTime || std::abs(*serverTime - wallSeconds()) > kClockSkewSeconds)
        return false;
    const auto scope = wireScope(memberOf(a, "scope"));
    if (!scope || !scope->isValid()) return false;
    // A repeated revision must name the same cohort; moving to another one takes a higher
    // revision.
    if (*revision == _assignmentRevision && _cohort != scope->cohort) return false;

    const QString key = scope->key();
    // All assignment checks have passed, so changes start here. A policy for the previous scope
    // must not stay active under the new one.
    if (key != _scopeKey && _activePolicy) {
        _activePolicy->invalidate();
        _activePolicy.reset();
    }
    _scopeKey = key;
    _assignmentRevision = *revision;
    _cohort = scope->cohort;
    _lastSequence = ticket.sequence;
    _lastServerTime = *serverTime;
    // The assignment is already stored at this point. If the policy is refused below, the result
    // is false but the new scope and revision remain.
    if (isAbsent(reply, "scheduler_v2")) return true;
    return acceptPolicy(reply.at("scheduler_v2"), ticket, prepared);
}

bool SchedulerSession::acceptPolicy(const Json &p, const SchedulerRequestTicket &ticket, const Prepared *prepared) {
    if (!p.is_object()) return false;
    const auto serverTime = integerAt(p, "server_time");
    if (!serverTime || *serverTime < _lastServerTime) return false;
    if (textAt(p, "context") != ticket.schedulerContext) return false;
    const auto scope = wireScope(memberOf(p, "scope"));
    if (!scope) return false;
    const QString key = scope->key();
    // With an assignment in force, only a policy for exactly that scope is considered.
    if (_scopeKey && key != *_scopeKey) return false;

    std::shared_ptr<SchedulerPolicyState> state = policyFor(key);
    const bool isNew = state == nullptr;
    if (isNew) {
        // The limit concerns new scopes only; when the list is full, known scopes can still be
        // updated.
        if (int(_policies.size()) >= kMaxPolicies) return false;
        state = SchedulerPolicyState::create(*scope);
        if (!state) return false;
    }
    const bool ingested = prepared == nullptr
                              ? state->ingest(p, state->contextGeneration())
                              : prepared->has_value() && state->ingest(**prepared, state->contextGeneration());
    if (!ingested) return false;
    // Added only after a successful ingest, so a refused policy takes up no place in the list.
    if (isNew) _policies.emplace_back(key, state);
    _activePolicy = state;
    _lastSequence = ticket.sequence;
    _lastServerTime = *serverTime;
    return true;
}
