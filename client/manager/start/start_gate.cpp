/*
 * Decides whether a start may run and wraps the run so that the gate is released afterwards. The
 * gate keeps an in-flight flag, an epoch, the automatic block and the intent; admit sets the flag
 * and release clears it. A running start is not interrupted: it compares the epoch it was admitted
 * under with the current one whenever it asks whether it is stale.
 */
#include "manager/start/start_gate.h"

#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

QString startTriggerLabel(StartTrigger trigger) {
    switch (trigger) {
    case StartTrigger::boot:
        return u"boot"_s;
    case StartTrigger::autoRunPending:
        return u"auto-run-pending"_s;
    case StartTrigger::network:
        return u"network"_s;
    case StartTrigger::manual:
        return u"manual"_s;
    }
    return {};
}

void StartGate::log(const QString &line) const {
    if (_log) _log(line);
}

std::optional<StartOutcome> StartGate::admit(StartTrigger trigger, bool exiting) {
    const QString label = startTriggerLabel(trigger);
    if (exiting) {
        log(label + u": refused, app is exiting"_s);
        return StartOutcome::refusedExiting;
    }
    if (_inFlight) {
        // A manual start that meets a running one leaves no intent behind.
        if (trigger != StartTrigger::manual) noteIntent(u"transaction in flight"_s);
        log(label + u": a transaction is already in flight, intent merged (no second updateStatus)"_s);
        return StartOutcome::alreadyInFlight;
    }
    if (trigger == StartTrigger::manual || !_automaticBlocked) {
        // From here the caller owes a release; without it every later start would be answered
        // alreadyInFlight.
        _inFlight = true;
        return std::nullopt;
    }
    log(label + u": this epoch already started once, refused"_s);
    return StartOutcome::refusedEpochConsumed;
}

// Frees the gate whatever the outcome. Failures and stale endings leave block and intent as they
// were, so a failed automatic start does not by itself bar the next one.
void StartGate::release(StartTrigger trigger, StartOutcome outcome) {
    _inFlight = false;
    switch (outcome) {
    case StartOutcome::started:
        _automaticBlocked = true;
        _intent = false;
        break;
    case StartOutcome::alreadyRunning:
        _intent = false;
        break;
    case StartOutcome::deferredNoProfile:
        if (trigger != StartTrigger::manual) noteIntent(u"profile not ready yet"_s);
        break;
    default:
        break;
    }
}

void StartGate::noteIntent(const QString &reason) {
    if (_intent) return;
    _intent = true;
    log(u"auto-connect intent recorded ("_s + reason + u')');
}

void StartGate::cancelIntent(const QString &reason) {
    if (!_intent) return;
    _intent = false;
    log(u"auto-connect intent cancelled ("_s + reason + u')');
}

void StartGate::invalidate(const QString &reason) {
    // The in-flight flag stays set, since the running start still has to release the gate. A start
    // admitted at epoch 0 sees 1 here and is stale.
    ++_epoch;
    _intent = false;
    _automaticBlocked = true;
    log(u"epoch → "_s + QString::number(_epoch) + u" ("_s + reason + u", automatic blocked)"_s);
}

QCoro::Task<StartOutcome> guardedSafeStart(StartGate &gate, std::function<bool()> isExiting, GuardedStartBody body,
                                           StartTrigger trigger) {
    if (const auto refused = gate.admit(trigger, isExiting())) co_return *refused;
    // Nothing is awaited between admission and this read, so the number belongs to this start.
    const int admittedEpoch = gate.epoch();
    // The gate's owner (the controller) may go while the body waits, at an
    // exit: the start is stale then, and nothing is released.
    const Lifetime::Token life = gate.lifetime();
    auto isStale = [&gate, life, admittedEpoch, isExiting] {
        // The token is tested first: once the gate is gone, the short circuit keeps its epoch from
        // being read.
        return life.ended() || gate.epoch() != admittedEpoch || isExiting();
    };
    StartOutcome outcome = StartOutcome::failedUnexpected;
    std::exception_ptr failure;
    try {
        QCoro::Task<StartOutcome> running = body(isStale);
        outcome = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    // The gate reference may dangle now, so the result or error is passed on without touching it.
    if (life.ended()) {
        if (failure) std::rethrow_exception(failure);
        co_return outcome;
    }
    if (failure) {
        // Released before the rethrow, so the caller can start again while handling the error.
        gate.release(trigger, StartOutcome::failedUnexpected);
        std::rethrow_exception(failure);
    }
    gate.release(trigger, outcome);
    co_return outcome;
}
