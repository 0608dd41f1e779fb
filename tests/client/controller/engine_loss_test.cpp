// An engine that dies under a running client, noticed by the engine-event
// listener as the program makes it, with no status set by hand: the status
// leaves "connected", neither the stop that follows nor a start caught in the
// mixed-port wait sits out a request's limit, and the next press starts again.
// And an engine that leaves the traffic reads unanswered does not stop the
// once-a-second update.

#include "common/clock.h"
#include "controller/start_controller_ext.h"
#include "controller_fixture.h"
#include "support/free_port.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

void configure(ControllerFixture &f, bool systemProxy) {
    const int port = int(pelko::testing::freeLoopbackPort());
    f.c().config.patchClashConfigProvider.update([port](ClashConfig p) {
        p.mixedPort = port;
        return p;
    });
    f.c().config.networkSettingProvider.update([systemProxy](NetworkProps n) {
        n.systemProxy = systemProxy;
        return n;
    });
}

void killEngine(ControllerFixture &f) {
    const qint64 pid = f.service->childProcessId();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
}

CoreStatus status(const ControllerFixture &f) { return f.c().app.coreStatusProvider.value(); }

std::string logs(const ControllerFixture &f) { return f.logLines().join(u'\n').toStdString(); }

TEST(EngineLoss, AnEngineKilledWhileConnectedIsNoticedAndTheClientRecovers) {
    ControllerFixtureOptions options;
    options.coreManager = true;
    ControllerFixture f(options);
    configure(f, false);
    (void)f.addProfile(1, standardProfile());
    ASSERT_TRUE(f.startEngine());
    ASSERT_EQ(f.run(SafeStartControllerExt::safeStart(f.ctl(), StartTrigger::manual)), StartOutcome::started);
    ASSERT_EQ(status(f), CoreStatus::connected);

    killEngine(f);
    ASSERT_TRUE(f.drive([&f] { return status(f) == CoreStatus::disconnected; }, 5s)) << logs(f);
    EXPECT_TRUE(f.logged(u"[CORE] engine lost while connected (socket done)"_s)) << logs(f);
    EXPECT_EQ(f.service->pendingCount(), 0);

    // The stop's request to the engine fails at once, so the stop does not
    // wait, and the next press finds nothing running.
    f.run(SetupControllerExt::updateStatus(f.ctl(), false), 3s);
    EXPECT_FALSE(f.ctl().isStart());
    EXPECT_EQ(f.run(SafeStartControllerExt::safeStart(f.ctl(), StartTrigger::manual)), StartOutcome::started)
        << logs(f);
    EXPECT_EQ(status(f), CoreStatus::connected);
}

TEST(EngineLoss, AStartWhoseEngineDiesDuringTheMixedPortWaitStillEnds) {
    ControllerFixtureOptions options;
    options.coreManager = true;
    options.fakeClock = true;  // the wait's 12 s
    options.control = Json{{"listener", "never"}};
    ControllerFixture f(options);
    configure(f, true);
    (void)f.addProfile(1, standardProfile());
    ASSERT_TRUE(f.startEngine());

    QCoro::Task<StartOutcome> starting = SafeStartControllerExt::safeStart(f.ctl(), StartTrigger::manual);
    ASSERT_TRUE(f.drive([&f] { return f.logged(u"[safe-start] coreListener: core listeners started"_s); }));
    const auto began = Clock::instance().monotonic();
    killEngine(f);
    EXPECT_EQ(f.run(std::move(starting)), StartOutcome::failedMixedPort) << logs(f);
    EXPECT_LE(Clock::instance().monotonic() - began, 13s) << "within the wait's own budget";
    EXPECT_TRUE(f.logged(u"[safe-start] done: failedMixedPort"_s));
    EXPECT_EQ(status(f), CoreStatus::disconnected);
    EXPECT_FALSE(f.c().app.startTransactionProvider.value());

    // A press now brings the engine back and starts.
    f.control(Json::object());
    EXPECT_EQ(f.run(SafeStartControllerExt::safeStart(f.ctl(), StartTrigger::manual)), StartOutcome::started)
        << logs(f);
}

TEST(EngineLoss, TheOnceASecondUpdateGoesOnPastUnansweredTrafficReads) {
    ControllerFixtureOptions options;
    options.fakeClock = true;
    ControllerFixture f(options);
    configure(f, false);
    (void)f.addProfile(1, standardProfile());
    ASSERT_TRUE(f.startEngine());
    f.control(Json{{"silent", {"getTraffic", "getTotalTraffic"}}});
    ASSERT_EQ(f.run(SafeStartControllerExt::safeStart(f.ctl(), StartTrigger::manual)), StartOutcome::started);

    const auto runTime = [&f] { return f.c().app.runTimeProvider.value().value_or(-1); };
    const qint64 first = runTime();
    ASSERT_GE(first, 0);
    // Each pass waits out its two reads (2 s each), then the next comes 1 s
    // later: the third pass sets the run time 10 s in and asks for the total
    // 12 s in.
    ASSERT_TRUE(f.drive([&] { return f.traced(u"getTotalTraffic"_s).size() >= 3; }, 30s))
        << "run time stuck at " << runTime();
    EXPECT_GE(f.traced(u"getTraffic"_s).size(), 3);
    EXPECT_GE(runTime(), first + 10'000);
}

}  // namespace
