// The boot's jobs on their own, on a fake clock: the periodic work that
// re-arms only after its pass has ended, the one repair that a second caller
// shares, and the region gate's retry schedule.

#include "application/boot/boot_self_heal.h"
#include "application/boot/periodic_duties.h"
#include "application/boot/region_gate.h"
#include "boot_fakes.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/task_await.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::FakeClock;

namespace {

// The profile auto-update and the report flush: the first pass after its
// delay, the next one a full interval after that pass ENDED (a slow pass
// pushes the schedule back instead of piling passes up).
TEST(BootJobs, PeriodicWorkRearmsOnlyAfterItsPassHasEnded) {
    struct Case {
        const char *name;
        std::chrono::milliseconds first;
        std::chrono::milliseconds next;
        std::function<HeldPass &(FakeBootRoles &)> pass;
        std::function<void(PeriodicDuties &)> arm;
    };
    const QList<Case> cases{
        {"profile auto-update", 1'200s, 1'200s, [](FakeBootRoles &f) -> HeldPass & { return f.services.autoUpdate; },
         [](PeriodicDuties &p) { p.scheduleAutoUpdate(); }},
        {"report flush", 30s, 300s, [](FakeBootRoles &f) -> HeldPass & { return f.records.flush; },
         [](PeriodicDuties &p) { p.scheduleReportFlush(true); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        FakeBootRoles fakes;
        bool viewUp = true;
        PeriodicDuties duties(fakes.services, fakes.records, {}, viewUp);
        HeldPass &pass = c.pass(fakes);
        pass.gate = std::make_shared<Completer<std::monostate>>();
        c.arm(duties);
        clock.advance(c.first - 1ms);
        drainEvents();
        EXPECT_EQ(pass.passes, 0);
        clock.advance(1ms);
        drainEvents();
        EXPECT_EQ(pass.passes, 1);
        // While the pass runs, no second one starts, however long it takes.
        clock.advance(c.next * 3);
        drainEvents();
        EXPECT_EQ(pass.passes, 1);
        std::exchange(pass.gate, std::make_shared<Completer<std::monostate>>())->complete({});
        drainEvents();
        clock.advance(c.next - 1ms);
        drainEvents();
        EXPECT_EQ(pass.passes, 1);
        clock.advance(1ms);
        drainEvents();
        EXPECT_EQ(pass.passes, 2);
        // With the view gone, a pass that ends schedules nothing more.
        viewUp = false;
        pass.gate->complete({});
        drainEvents();
        clock.advance(c.next * 2);
        drainEvents();
        EXPECT_EQ(pass.passes, 2);
    }
}

TEST(BootJobs, ARepairRunsOnceAndASecondCallerSharesItsAnswer) {
    struct Case {
        const char *name;
        std::chrono::milliseconds takes;  // how long the repair takes
        bool found;                       // what it finds when it ends
        bool answer;
    };
    const Case cases[] = {
        {"finds a way", 3s, true, true},
        {"finds nothing", 3s, false, false},
        {"outlasts its limit", 30s, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        FakeBootAccount account;
        account.repairTakes = c.takes;
        account.repairFinds = c.found;
        BootSelfHeal heal(account, 20s);
        auto first = heal.run();
        auto second = heal.run();
        clock.advance(c.takes + 1s);
        drainEvents();
        // The second caller looks for the answer every 50 ms.
        for (int i = 0; i < 3; ++i) {
            clock.advance(100ms);
            drainEvents();
        }
        ASSERT_TRUE(first.isReady() && second.isReady());
        EXPECT_EQ(takeFinished(first), c.answer);
        EXPECT_EQ(takeFinished(second), c.answer);
        // A later failure of the boot gets the same answer without a new repair.
        auto third = heal.run();
        drainEvents();
        EXPECT_EQ(takeFinished(third), c.answer);
        EXPECT_EQ(account.repairs, 1);
    }
}

// A gate over an account whose region check the test answers.
struct GateRig {
    GateRig() { account.regionAnswer = std::make_shared<Completer<RegionAccessDecision>>(); }
    void decide(const char *verdict, qint64 recheckAfterS = 300) {
        RegionAccessDecision d;
        d.verdict = QString::fromLatin1(verdict);
        d.recheckAfterS = recheckAfterS;
        std::exchange(account.regionAnswer, std::make_shared<Completer<RegionAccessDecision>>())->complete(d);
        drainEvents();
    }

    FakeClock clock;
    FakeBootAccount account;
    bool started = false;
    bool viewUp = true;
    RegionGate gate{account, [this] { return started; }, viewUp};
    int retriesDue = 0;
    QMetaObject::Connection due = QObject::connect(&gate, &RegionGate::retryDue, [this] { ++retriesDue; });
};

TEST(BootJobs, ARefusedRegionIsAskedAgainAtItsRecheckTimeAndOneCheckAtATime) {
    GateRig rig;
    auto first = rig.gate.allowed();
    auto joined = rig.gate.allowed();  // shares the check under way
    EXPECT_TRUE(rig.gate.checking());
    auto skipped = rig.gate.retry();  // a check is under way: nothing new
    drainEvents();
    EXPECT_FALSE(takeFinished(skipped));
    rig.decide("deny", 120);
    EXPECT_FALSE(takeFinished(first));
    EXPECT_FALSE(takeFinished(joined));
    EXPECT_EQ(rig.account.regionChecks, 1);
    EXPECT_EQ(rig.account.epochs, 0);
    EXPECT_TRUE(rig.gate.denied());

    rig.clock.advance(119s);
    drainEvents();
    EXPECT_EQ(rig.retriesDue, 0);
    rig.clock.advance(1s);
    drainEvents();
    EXPECT_EQ(rig.retriesDue, 1);

    // The retry asks in a new network epoch; allowed, the view comes down.
    auto retried = rig.gate.retry();
    rig.decide("allow");
    EXPECT_TRUE(takeFinished(retried));
    EXPECT_EQ(rig.account.regionChecks, 2);
    EXPECT_EQ(rig.account.epochs, 1);
    EXPECT_FALSE(rig.gate.denied());
    rig.clock.advance(600s);
    drainEvents();
    EXPECT_EQ(rig.retriesDue, 1);
}

TEST(BootJobs, AMidSessionRefusalShowsOnlyWhileTheViewIsUpAndNotConnected) {
    struct Case {
        const char *name;
        bool started;
        bool viewUp;
        bool shown;
    };
    const Case cases[] = {
        {"stopped", false, true, true},
        {"connected", true, true, false},
        {"view gone", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GateRig rig;
        rig.started = c.started;
        rig.viewUp = c.viewUp;
        RegionAccessDecision refused;
        refused.verdict = u"deny"_s;
        refused.recheckAfterS = 60;
        rig.gate.onUnavailable(refused);
        EXPECT_EQ(rig.gate.denied(), c.shown);
        rig.clock.advance(60s);
        drainEvents();
        EXPECT_EQ(rig.retriesDue, c.shown ? 1 : 0);
        // A retry while connected asks nothing.
        rig.started = true;
        auto retrying = rig.gate.retry();
        drainEvents();
        EXPECT_FALSE(takeFinished(retrying));
        EXPECT_EQ(rig.account.regionChecks, 0);
    }
}

}  // namespace
