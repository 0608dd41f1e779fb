// The admission gate: a table of event sequences with the flags and log lines
// they leave, and the guarded run around a start's body.

#include "manager/start/start_gate.h"
#include "common/completer.h"
#include "support/task_await.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Drives a StartGate by hand and through guardedSafeStart, and compares what is left behind with
// what is expected. Each table row runs its events on a new gate, and EventTable then checks the
// last answer, the state readings and the whole log. A start that is let in holds the gate until
// release, whose outcome decides whether automatic starts are blocked and whether the intent
// survives. Guarded keeps a body suspended on a Completer, so a test can move the epoch or set the
// exit flag while the start is still running.
struct GateCase {
    const char *name;
    std::function<std::optional<StartOutcome>(StartGate &)> events;  // answers the last admit
    // nullopt means the start was let in. Rows that end on a call other than admit return nullopt
    // as well, so there it says nothing about admission.
    std::optional<StartOutcome> lastAdmit;
    bool inFlight;
    bool blocked;
    bool intent;
    int epoch;
    // Compared whole and in order, so an extra line fails the row just as a missing one does.
    std::vector<std::string> log;
};

using T = StartTrigger;
using O = StartOutcome;

const GateCase kCases[] = {
    {"exiting is refused before anything else",
     [](StartGate &g) {
         (void)g.admit(T::manual, false);
         // The manual start still holds the gate, yet the answer is refusedExiting and not
         // alreadyInFlight: the exit test comes first. The refusal leaves that flight running and
         // records no intent, although boot is automatic.
         return g.admit(T::boot, true);
     },
     O::refusedExiting,
     true,
     false,
     false,
     0,
     {"boot: refused, app is exiting"}},
    {"a second manual start while one runs leaves the intent alone",
     [](StartGate &g) {
         (void)g.admit(T::manual, false);
         return g.admit(T::manual, false);
     },
     O::alreadyInFlight,
     true,
     false,
     false,
     0,
     {"manual: a transaction is already in flight, intent merged (no second updateStatus)"}},
    {"automatic starts while one runs note the intent once",
     [](StartGate &g) {
         (void)g.admit(T::boot, false);
         (void)g.admit(T::network, false);
         // Boot holds the gate, network sets the intent and logs it, and this call finds it
         // already set. So the "recorded" line appears once, ahead of the first refusal, while
         // each refused start gets its own refusal line.
         return g.admit(T::autoRunPending, false);
     },
     O::alreadyInFlight,
     true,
     false,
     true,
     0,
     {"auto-connect intent recorded (transaction in flight)",
      "network: a transaction is already in flight, intent merged (no second updateStatus)",
      "auto-run-pending: a transaction is already in flight, intent merged (no second updateStatus)"}},
    {"after a start only the user may start again",
     [](StartGate &g) {
         (void)g.admit(T::boot, false);
         // The outcome started blocks automatic starts but does not move the epoch, which stays 0.
         g.release(T::boot, O::started);
         EXPECT_EQ(g.admit(T::network, false), O::refusedEpochConsumed);
         // A manual start passes the block without lifting it: the row ends with both inFlight and
         // blocked true.
         return g.admit(T::manual, false);
     },
     std::nullopt,
     true,
     true,
     false,
     0,
     {"network: this epoch already started once, refused"}},
    {"a start clears the intent",
     [](StartGate &g) {
         g.noteIntent(u"boot: autoRun on, not connected yet"_s);
         (void)g.admit(T::boot, false);
         // The intent is cleared without a "cancelled" line; only cancelIntent writes that one in
         // this table.
         g.release(T::boot, O::started);
         return std::nullopt;
     },
     std::nullopt,
     false,
     true,
     false,
     0,
     {"auto-connect intent recorded (boot: autoRun on, not connected yet)"}},
    {"invalidate blocks automatic starts though none succeeded",
     [](StartGate &g) {
         g.noteIntent(u"x"_s);
         // Moves the epoch from 0 to 1 and sets the same block as a successful start. The refusal
         // therefore reads "already started once" here too, though no start was ever admitted.
         g.invalidate(u"stop requested (trigger=manual)"_s);
         return g.admit(T::autoRunPending, false);
     },
     O::refusedEpochConsumed,
     false,
     true,
     false,
     1,
     {"auto-connect intent recorded (x)", "epoch → 1 (stop requested (trigger=manual), automatic blocked)",
      "auto-run-pending: this epoch already started once, refused"}},
    {"invalidate leaves a running start in flight",
     [](StartGate &g) {
         (void)g.admit(T::manual, false);
         g.invalidate(u"a"_s);
         // Counts again although automatic starts are already blocked, so the epoch goes 0, 1, 2.
         // The flight stays open because no release follows.
         g.invalidate(u"b"_s);
         return std::nullopt;
     },
     std::nullopt,
     true,
     true,
     false,
     2,
     {"epoch → 1 (a, automatic blocked)", "epoch → 2 (b, automatic blocked)"}},
    {"no profile from an automatic start keeps the intent",
     [](StartGate &g) {
         (void)g.admit(T::boot, false);
         // The intent line comes from release itself, since the admit before it logs nothing.
         // Automatic starts stay unblocked, so a later one can still get in.
         g.release(T::boot, O::deferredNoProfile);
         return std::nullopt;
     },
     std::nullopt,
     false,
     false,
     true,
     0,
     {"auto-connect intent recorded (profile not ready yet)"}},
    {"no profile from a manual start does not",
     [](StartGate &g) {
         (void)g.admit(T::manual, false);
         // Same outcome as in the row above, but the manual trigger records no intent. This is why
         // release must be given the trigger that was admitted.
         g.release(T::manual, O::deferredNoProfile);
         return std::nullopt;
     },
     std::nullopt,
     false,
     false,
     false,
     0,
     {}},
    {"already running clears the intent without blocking",
     [](StartGate &g) {
         g.noteIntent(u"x"_s);
         (void)g.admit(T::network, false);
         // Drops the intent as started does, but sets no block, so the boot start that follows is
         // let in.
         g.release(T::network, O::alreadyRunning);
         return g.admit(T::boot, false);
     },
     std::nullopt,
     true,
     false,
     false,
     0,
     {"auto-connect intent recorded (x)"}},
    {"a failure only ends the flight",
     [](StartGate &g) {
         g.noteIntent(u"x"_s);
         (void)g.admit(T::boot, false);
         // Unlike started, a failure keeps the intent and leaves automatic starts unblocked.
         g.release(T::boot, O::failedMixedPort);
         return std::nullopt;
     },
     std::nullopt,
     false,
     false,
     true,
     0,
     {"auto-connect intent recorded (x)"}},
    {"cancelling logs only a set intent",
     [](StartGate &g) {
         g.cancelIntent(u"connected"_s);
         g.noteIntent(u"x"_s);
         g.cancelIntent(u"connected"_s);
         // The intent is already gone, so this call is as silent as the first one: four calls, two
         // lines.
         g.cancelIntent(u"again"_s);
         return std::nullopt;
     },
     std::nullopt,
     false,
     false,
     false,
     0,
     {"auto-connect intent recorded (x)", "auto-connect intent cancelled (connected)"}},
};

TEST(StartGate, EventTable) {
    for (const GateCase &c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        // The gate's log callback refers to the row's own vector, which is declared first and so
        // outlives the gate.
        StartGate gate([&log](const QString &line) { log.push_back(line.toStdString()); });
        EXPECT_EQ(c.events(gate), c.lastAdmit);
        EXPECT_EQ(gate.inFlight(), c.inFlight);
        EXPECT_EQ(gate.automaticBlocked(), c.blocked);
        EXPECT_EQ(gate.hasPendingIntent(), c.intent);
        EXPECT_EQ(gate.epoch(), c.epoch);
        EXPECT_EQ(log, c.log);
    }
}

TEST(StartOutcomeX, ExactlyTheSixFailures) {
    QList<StartOutcome> failures;
    for (StartOutcome o : pelko::enumValues<StartOutcome>())
        if (StartOutcomeX::isFailure(o)) failures.push_back(o);
    // The comparison is ordered, so the expected list must follow the order in which enumValues
    // yields the values.
    EXPECT_EQ(failures, (QList<StartOutcome>{O::failedCore, O::failedSetupConfig, O::failedGroupsEmpty,
                                             O::failedGlobalSync, O::failedMixedPort, O::failedUnexpected}));
}

// ---- guardedSafeStart ----

struct Guarded {
    StartGate gate{[](const QString &) {}};
    bool exiting = false;
    int bodies = 0;
    std::function<bool()> stale;  // the body's staleness test, kept for the test to ask later
    Completer<StartOutcome> finish;

    // Both lambdas capture this, so a Guarded must stay in place until its task has finished.
    QCoro::Task<StartOutcome> start(T trigger) {
        return guardedSafeStart(
            gate, [this] { return exiting; },
            [this](std::function<bool()> isStale) -> QCoro::Task<StartOutcome> {
                ++bodies;
                // Stored before the await, so a test can ask it while the body is suspended.
                stale = isStale;
                co_return co_await finish;
            },
            trigger);
    }
};

TEST(GuardedSafeStart, ARefusalRunsNoBodyAndReleasesNothing) {
    Guarded g;
    auto first = g.start(T::manual);
    auto second = g.start(T::boot);
    // Ready at once: a refused start has no body to wait for.
    ASSERT_TRUE(second.isReady());
    EXPECT_EQ(takeFinished(second), O::alreadyInFlight);
    EXPECT_EQ(g.bodies, 1);
    EXPECT_TRUE(g.gate.inFlight());  // the first still runs
    g.finish.complete(O::started);
    EXPECT_EQ(takeFinished(first), O::started);
    EXPECT_FALSE(g.gate.inFlight());
    EXPECT_TRUE(g.gate.automaticBlocked());
}

TEST(GuardedSafeStart, TheBodySeesItselfStaleOnceTheEpochMovesOrTheAppExits) {
    for (bool byExit : {false, true}) {
        Guarded g;
        auto run = g.start(T::manual);
        // The body runs up to its await inside start(), so the test is already stored when the
        // call returns.
        ASSERT_TRUE(g.stale);
        EXPECT_FALSE(g.stale());
        if (byExit) g.exiting = true;
        else g.gate.invalidate(u"stop requested (trigger=manual)"_s);
        EXPECT_TRUE(g.stale());
        g.finish.complete(O::refusedStale);
        EXPECT_EQ(takeFinished(run), O::refusedStale);
        EXPECT_FALSE(g.gate.inFlight());
    }
}

TEST(GuardedSafeStart, AThrowingBodyReleasesTheGateAndRethrows) {
    Guarded g;
    // Set beforehand because a release as started would clear it; its survival shows which kind of
    // release took place.
    g.gate.noteIntent(u"x"_s);
    auto run = guardedSafeStart(
        g.gate, [] { return false; },
        [](std::function<bool()>) -> QCoro::Task<StartOutcome> {
            throw std::runtime_error("body failed");
            // Never reached, but it makes the lambda a coroutine, so the exception is carried by
            // the task instead of leaving the call directly.
            co_return O::started;
        },
        T::boot);
    EXPECT_THROW(takeFinished(run), std::runtime_error);
    EXPECT_FALSE(g.gate.inFlight());
    // Released as failedUnexpected: nothing blocked, the intent kept.
    EXPECT_FALSE(g.gate.automaticBlocked());
    EXPECT_TRUE(g.gate.hasPendingIntent());
}

}  // namespace
