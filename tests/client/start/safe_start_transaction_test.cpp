// The start transaction with scripted steps: every outcome with its exact done
// text, the steps it calls (and does not), staleness at each of its four
// checks, the roll-back of listeners, and the stage reports on the fake clock.

#include "manager/start/safe_start_transaction.h"
#include "scripted_start_steps.h"
#include "support/fake_clock.h"
#include "support/task_await.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::FakeClock;

namespace {

using Script = ScriptedStartSteps::Script;

// What one run leaves behind, copied out because the scripted steps are gone when run() returns.
struct Outcome {
    std::vector<std::string> calls;
    std::vector<QString> events;
    std::optional<StartOutcome> outcome;
};

// Runs a whole start from the boot trigger on the given script. It moves no clock, so it suits
// scripts without entries in takes, whose steps finish without sleeping. An error that leaves the
// transaction also leaves this function.
Outcome run(const Script &s) {
    ScriptedStartSteps steps(s);
    // The transaction works on steps by reference, so steps is declared first and is destroyed
    // after the task.
    auto task = runSafeStartTransaction(StartTrigger::boot, steps);
    Outcome r;
    r.outcome = takeFinished(task);
    r.calls = steps.calls;
    r.events = steps.events;
    return r;
}

// The done report without its timing.
QString doneText(const Outcome &r) {
    // Cuts at the last " [+", so brackets earlier in the text survive: "done: started: ready
    // [+0ms, total 0ms]" gives "done: started: ready". Without any events the result is empty and
    // matches no expected text.
    const QString last = r.events.empty() ? QString() : r.events.back();
    return last.left(last.lastIndexOf(u" [+"_s));
}

// A step that threw counts as called too, because the scripted steps record the name before they
// throw.
bool called(const Outcome &r, const std::string &name) {
    return std::find(r.calls.begin(), r.calls.end(), name) != r.calls.end();
}

// A failed apply result. The defaults, no groups and no sync status, fit a failure that comes
// before the groups are read; later stages pass their own count and status.
ProfileApplyResult failedAt(ProfileApplyStage stage, const QString &error, int groups = 0,
                            std::optional<GlobalSyncStatus> sync = std::nullopt) {
    return ProfileApplyResult{false, stage, error, groups, sync};
}

// One row of the outcome table; done is the last report's text without its timing.
struct OutcomeCase {
    const char *name;
    Script script;
    StartOutcome outcome;
    const char *done;
};

// Applies one change to the default script, which by itself leads to a successful start, so each
// case states just what differs from success.
Script with(std::function<void(Script &)> change) {
    Script s;
    change(s);
    return s;
}

const char *kNoProfile = "done: deferredNoProfile: no usable profile yet; intent kept, will be consumed when it lands";
const char *kMixedPort =
    "done: failedMixedPort: mixed port is not listening; listeners rolled back, system proxy stays off";

TEST(SafeStartTransaction, OutcomeTable) {
    using O = StartOutcome;
    using S = ProfileApplyStage;
    using G = GlobalSyncStatus;
    // The rows follow the order of the start's steps. The sync rows show that a successful apply
    // is still judged: it needs groups and a sync status that the current mode accepts.
    const OutcomeCase cases[] = {
        {"started", Script{}, O::started, "done: started: ready"},
        {"exiting", with([](Script &s) { s.exiting = true; }), O::refusedExiting,
         "done: refusedExiting: app is exiting"},
        {"already running", with([](Script &s) { s.running = true; }), O::alreadyRunning,
         "done: alreadyRunning: already running"},
        {"engine not connected", with([](Script &s) { s.core = false; }), O::failedCore,
         "done: failedCore: core is not connected"},
        {"no profile yet", with([](Script &s) { s.profileReady = false; }), O::deferredNoProfile, kNoProfile},
        {"setupConfig failed", with([](Script &s) { s.apply = failedAt(S::setupConfig, u"bad yaml"_s); }),
         O::failedSetupConfig, "done: failedSetupConfig: setupConfig failed: bad yaml"},
        {"groups not ready", with([](Script &s) { s.apply = failedAt(S::groups, u"core returned no proxy group"_s); }),
         O::failedGroupsEmpty, "done: failedGroupsEmpty: groups not ready (count=0) core returned no proxy group"},
        {"groups not ready, no error text", with([](Script &s) { s.apply = failedAt(S::groups, {}, 2); }),
         O::failedGroupsEmpty, "done: failedGroupsEmpty: groups not ready (count=2)"},
        {"sync failed with a status",
         with([](Script &s) { s.apply = failedAt(S::globalSync, u"x"_s, 3, G::failedNotConfirmed); }),
         O::failedGlobalSync, "done: failedGlobalSync: global sync failed: failedNotConfirmed"},
        {"sync failed without a status", with([](Script &s) { s.apply = failedAt(S::done, u"engine gone"_s, 3); }),
         O::failedGlobalSync, "done: failedGlobalSync: global sync failed: engine gone"},
        {"applied without groups", with([](Script &s) { s.apply.groups = 0; }), O::failedGroupsEmpty,
         "done: failedGroupsEmpty: groups empty"},
        {"not global mode accepted in rule mode", with([](Script &s) { s.apply.globalSync = G::skippedNotGlobalMode; }),
         O::started, "done: started: ready"},
        {"not global mode refused in global mode", with([](Script &s) {
             // The same skip is accepted in the row above because the default mode is rule. In
             // global mode a start without a sync would leave the global group unconfirmed, so
             // both fields have to change here.
             s.apply.globalSync = G::skippedNotGlobalMode;
             s.mode = Mode::global;
         }),
         O::failedGlobalSync,
         "done: failedGlobalSync: global sync skippedNotGlobalMode is not acceptable in global mode"},
        {"already in sync in global mode", with([](Script &s) {
             // Having nothing left to sync is as good as a fresh sync, even in global mode.
             s.apply.globalSync = G::alreadyInSync;
             s.mode = Mode::global;
         }),
         O::started, "done: started: ready"},
        {"no sync status", with([](Script &s) { s.apply.globalSync.reset(); }), O::failedGlobalSync,
         "done: failedGlobalSync: global sync <missing> is not acceptable in rule mode"},
        {"other skips are refused", with([](Script &s) { s.apply.globalSync = G::skippedNoGlobalGroup; }),
         O::failedGlobalSync,
         "done: failedGlobalSync: global sync skippedNoGlobalGroup is not acceptable in rule mode"},
        {"mixed port never listens", with([](Script &s) { s.mixedPort = false; }), O::failedMixedPort, kMixedPort},
        {"system proxy off", with([](Script &s) { s.systemProxy = false; }), O::started, "done: started: ready"},
        {"an error of a step", with([](Script &s) { s.throwIn = "applyCurrentProfile"; }), O::failedUnexpected,
         "done: failedUnexpected: boom"},
    };
    for (const OutcomeCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = run(c.script);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(doneText(r), QString::fromUtf8(c.done));
        // Checked both ways: a started run must reach handleStart and any other outcome must not.
        // A row that throws inside handleStart would break this rule, since the call is recorded
        // before the throw.
        EXPECT_EQ(called(r, "handleStart"), c.outcome == O::started);
    }
}

TEST(SafeStartTransaction, TheStepsOfAStartInOrder) {
    const Outcome r = run(Script{});
    // The full list is compared, so a step that is added, dropped or moved fails the test.
    // Staleness is asked again after the engine, after the profile check, after the apply with its
    // mode, and after the port wait, since the start may be superseded while a step is awaited.
    EXPECT_EQ(r.calls,
              (std::vector<std::string>{"isExiting", "isRunning", "ensureCoreConnected", "isStale", "isProfileReady",
                                        "isStale", "applyCurrentProfile", "currentMode", "isStale", "startListeners",
                                        "systemProxyEnabled", "waitMixedPort", "isStale", "handleStart"}));
    QStringList stages;
    // The timing is cut off as in doneText, which leaves the stage names and texts. The 3 in the
    // groups report is the default script's group count.
    for (const QString &e : r.events) stages.push_back(e.left(e.lastIndexOf(u" [+"_s)));
    EXPECT_EQ(stages, (QStringList{u"begin: trigger=boot"_s, u"core: core connected"_s, u"profile: profile ready"_s,
                                   u"setupConfig: config applied"_s, u"groups: groups ready (3)"_s,
                                   u"globalSync: global sync ok (synced, mode=rule)"_s,
                                   u"coreListener: core listeners started"_s, u"mixedPort: mixed port listening"_s,
                                   u"handleStart: handleStart done"_s, u"done: started: ready"_s}));
}

TEST(SafeStartTransaction, StaleAtEachCheckAndTheRollBackWhereListenersRun) {
    struct StaleCase {
        int check;
        const char *lastStep;  // the last step called before the staleness check that ended it
        bool rolledBack;
    };
    // Check n is the nth call of isStale in a run. The first three come before startListeners, so
    // there is nothing to roll back; by the fourth the listeners run and have to be stopped.
    for (const StaleCase &c : {StaleCase{1, "ensureCoreConnected", false}, StaleCase{2, "isProfileReady", false},
                               StaleCase{3, "currentMode", false}, StaleCase{4, "waitMixedPort", true}}) {
        SCOPED_TRACE(c.check);
        const Outcome r = run(with([&](Script &s) { s.staleAtCheck = c.check; }));
        EXPECT_EQ(r.outcome, StartOutcome::refusedStale);
        EXPECT_EQ(doneText(r), u"done: refusedStale: epoch superseded"_s);
        // Takes the last step, the check and, if expected, the roll-back. For check 2 that is
        // "isProfileReady", "isStale"; for check 4 it is "waitMixedPort", "isStale",
        // "rollbackListeners". Comparing the very end also proves that nothing runs after the
        // refusal.
        std::vector<std::string> tail(r.calls.end() - (c.rolledBack ? 3 : 2), r.calls.end());
        std::vector<std::string> expected{c.lastStep, "isStale"};
        if (c.rolledBack) expected.push_back("rollbackListeners");
        EXPECT_EQ(tail, expected);
        EXPECT_EQ(called(r, "startListeners"), c.check == 4);
    }
}

TEST(SafeStartTransaction, RollsBackOnlyAfterAFailedMixedPortWait) {
    const Outcome failed = run(with([](Script &s) { s.mixedPort = false; }));
    EXPECT_EQ(failed.outcome, StartOutcome::failedMixedPort);
    // Staleness is asked between the wait and the roll-back, before the port's answer is judged.
    EXPECT_EQ(std::vector<std::string>(failed.calls.end() - 3, failed.calls.end()),
              (std::vector<std::string>{"waitMixedPort", "isStale", "rollbackListeners"}));

    // With the system proxy off nothing depends on the mixed port, so the start neither waits for
    // it nor can fail on it.
    const Outcome off = run(with([](Script &s) { s.systemProxy = false; }));
    EXPECT_FALSE(called(off, "waitMixedPort"));
    EXPECT_FALSE(called(off, "rollbackListeners"));
    // The skipped gate still reports its stage. The closing " [" in the prefix is where the timing
    // begins, so the text before it is matched in full.
    EXPECT_TRUE(std::any_of(off.events.begin(), off.events.end(), [](const QString &e) {
        return e.startsWith(u"mixedPort: system proxy disabled, port gate skipped ["_s);
    }));

    // An error after the listeners started undoes nothing.
    const Outcome thrown = run(with([](Script &s) { s.throwIn = "handleStart"; }));
    // handleStart is the last step, so the listeners are already up when it throws, and they stay
    // up.
    EXPECT_EQ(thrown.outcome, StartOutcome::failedUnexpected);
    EXPECT_FALSE(called(thrown, "rollbackListeners"));
}

// The wait ends early when the start is superseded; that is a stop, and the
// port was never found wanting.
TEST(SafeStartTransaction, AStopDuringTheMixedPortWaitIsAStaleStartNotAFailedPort) {
    // Both answers point to an end of the start: the wait says false and the fourth check says
    // stale. If the port were judged first, the outcome would be failedMixedPort.
    const Outcome r = run(with([](Script &s) {
        s.mixedPort = false;
        s.staleAtCheck = 4;
    }));
    EXPECT_EQ(r.outcome, StartOutcome::refusedStale);
    EXPECT_EQ(doneText(r), u"done: refusedStale: epoch superseded"_s);
    // The listeners were started before the wait, so a superseded start has to stop them just as a
    // failed port does.
    EXPECT_EQ(r.calls.back(), "rollbackListeners");
    EXPECT_FALSE(called(r, "handleStart"));
}

TEST(SafeStartTransaction, AnErrorBeforeTheEngineStepReachesTheCaller) {
    // These two steps run before ensureCoreConnected. An error there is thrown on to the caller,
    // while one from a later step, such as applyCurrentProfile in the outcome table, is turned
    // into failedUnexpected.
    for (const char *step : {"isExiting", "isRunning"}) {
        SCOPED_TRACE(step);
        EXPECT_THROW(run(with([&](Script &s) { s.throwIn = step; })), std::runtime_error);
    }
}

TEST(SafeStartTransaction, StageReportsCarryTheirTiming) {
    // Made before the transaction starts, so that the reports and the steps' sleeps are all
    // measured on the fake time.
    FakeClock clock;
    Script script;
    // Differs from the default in group count, sync status and mode, so the texts below must come
    // from the script's values and not from fixed words.
    script.apply = ProfileApplyResult{true, ProfileApplyStage::done, {}, 1, GlobalSyncStatus::alreadyInSync};
    script.mode = Mode::global;
    // The delays add up to 100 + 250 + 50 + 360 = 760 ms. Steps not named here take no time.
    script.takes = {{"ensureCoreConnected", 100ms},
                    {"applyCurrentProfile", 250ms},
                    {"startListeners", 50ms},
                    {"waitMixedPort", 360ms}};
    // run() can't be used here: the clock has to move between starting the transaction and taking
    // its result.
    ScriptedStartSteps steps(script);
    auto task = runSafeStartTransaction(StartTrigger::manual, steps);
    // One second covers all 760 ms, so a single advance carries the start to its end. The reports
    // still have to show 760 and not 1000, because each sleep ends at its own due time.
    clock.advance(1s);
    ASSERT_EQ(takeFinished(task), StartOutcome::started);
    const std::vector<QString> &events = steps.events;
    // The first number is the time since the previous report, the second the time since the
    // beginning. The setupConfig, groups and globalSync reports all follow from the one
    // applyCurrentProfile call, so the first of them carries its 250 ms and the other two show +0.
    EXPECT_EQ(events, (std::vector<QString>{
                          u"begin: trigger=manual [+0ms, total 0ms]"_s,
                          u"core: core connected [+100ms, total 100ms]"_s,
                          u"profile: profile ready [+0ms, total 100ms]"_s,
                          u"setupConfig: config applied [+250ms, total 350ms]"_s,
                          u"groups: groups ready (1) [+0ms, total 350ms]"_s,
                          u"globalSync: global sync ok (alreadyInSync, mode=global) [+0ms, total 350ms]"_s,
                          u"coreListener: core listeners started [+50ms, total 400ms]"_s,
                          u"mixedPort: mixed port listening [+360ms, total 760ms]"_s,
                          u"handleStart: handleStart done [+0ms, total 760ms]"_s,
                          u"done: started: ready [+0ms, total 760ms]"_s,
                      }));
}

}  // namespace
