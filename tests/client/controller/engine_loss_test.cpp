// An engine that dies under a running client, noticed by the engine-event
// listener as the program makes it, with nothing else done by the test: the
// client restarts it once and reconnects, a second loss leaves it truly
// disconnected with a notice; a start caught in the mixed-port wait does not
// sit out a request's limit, and the next press starts again; a restart or
// start whose controller goes meanwhile stops there.
// And an engine that leaves the traffic reads unanswered does not stop the
// once-a-second update.

#include "common/clock.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "controller/core_controller_ext.h"
#include "controller/exit_controller_ext.h"
#include "controller/start_controller_ext.h"
#include "controller_fixture.h"
#include "l10n/app_localizations.h"
#include "support/free_port.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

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

// Nothing but the engine dying: the first loss stops the proxy and brings
// engine and proxy back; a second one soon after leaves the client honestly
// disconnected, with the system proxy released and a notice saying why. The
// loss is one line of the log file too.
TEST(EngineLoss, AnEngineKilledWhileConnectedIsRestartedOnceThenLeftDisconnected) {
    ControllerFixtureOptions options;
    options.coreManager = true;
    ControllerFixture f(options);
    // In the fixture's home: a log file shared with other tests running at
    // the same time would count their lines too.
    CommonPrint::instance().initFile();
    configure(f, true);
    (void)f.addProfile(1, standardProfile());
    ASSERT_TRUE(f.startEngine());
    ASSERT_EQ(f.run(SafeStartControllerExt::safeStart(f.ctl(), StartTrigger::manual)), StartOutcome::started);
    ASSERT_EQ(status(f), CoreStatus::connected);
    // What the system-proxy manager follows.
    auto proxyState = f.c().services.proxyStateProvider.watch();
    const auto proxyStarted = [&proxyState] { return proxyState->value().isStart; };
    ASSERT_TRUE(proxyStarted());

    const std::optional<QString> file = CommonPrint::instance().filePath();
    ASSERT_TRUE(file.has_value());
    ASSERT_TRUE(file->startsWith(QString::fromStdString(f.home.path().string()))) << file->toStdString();
    const qint64 fileBefore = QFileInfo(*file).size();

    // The recovery ends with a notice either way.
    const qint64 first = f.service->childProcessId();
    f.notices.clear();
    killEngine(f);
    ASSERT_TRUE(f.drive([&] { return !f.notices.isEmpty(); }, 5s)) << logs(f);
    EXPECT_EQ(f.notices, QStringList{AppLocalizations().engineLostRestarted()});
    EXPECT_TRUE(f.ctl().isStart());
    EXPECT_TRUE(proxyStarted());
    EXPECT_EQ(status(f), CoreStatus::connected);
    EXPECT_GT(f.service->childProcessId(), 0);
    EXPECT_NE(f.service->childProcessId(), first);
    EXPECT_TRUE(f.logged(u"[engine] engine lost while connected (socket done), shutting it down"_s)) << logs(f);
    EXPECT_TRUE(f.logged(u"[engine] engine restarted, connected again"_s)) << logs(f);

    f.notices.clear();
    killEngine(f);
    ASSERT_TRUE(f.drive([&] { return !f.notices.isEmpty(); }, 5s)) << logs(f);
    EXPECT_EQ(f.notices, QStringList{AppLocalizations().engineLostDisconnected()});
    EXPECT_FALSE(f.ctl().isStart()) << "heartbeats and screens read this";
    EXPECT_FALSE(proxyStarted()) << "the system proxy is released";
    EXPECT_EQ(status(f), CoreStatus::disconnected);
    EXPECT_FALSE(f.c().app.runTimeProvider.value().has_value());
    EXPECT_EQ(f.service->pendingCount(), 0);
    // The once-a-second reads of a dead engine stop with the proxy.
    const qsizetype lines = f.logLines().size();
    f.drive([] { return false; }, 2500ms);
    EXPECT_FALSE(f.logLines().mid(lines).join(u'\n').contains(u"the engine link is down"_s)) << logs(f);

    QFile written(*file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    ASSERT_TRUE(written.seek(fileBefore));
    EXPECT_EQ(QString::fromUtf8(written.readAll()).count(u"engine lost while connected (socket done)"_s), 2);

    // The next press starts again.
    EXPECT_EQ(f.run(SafeStartControllerExt::safeStart(f.ctl(), StartTrigger::manual)), StartOutcome::started)
        << logs(f);
    EXPECT_EQ(status(f), CoreStatus::connected);
}

// How a connected session ends decides what the log says: only an engine
// that died is reported lost (and recovered); the client's own ends of it,
// an exit above all, leave no loss in a log a user sends to support.
TEST(EngineLoss, OnlyAnEngineThatDiesIsReportedLost) {
    struct Case {
        const char *name;
        std::function<void(ControllerFixture &)> end;
        // Met once the ending has played out.
        std::function<bool(ControllerFixture &)> settled;
        bool lost;
    };
    const QString lossLine = u"[engine] engine lost while connected (socket done), shutting it down"_s;
    const Case cases[] = {
        {"exit", [](ControllerFixture &f) { f.run(SystemControllerExt::handleExit(f.ctl(), true)); },
         [](ControllerFixture &f) { return status(f) == CoreStatus::disconnected; }, false},
        {"sign-out",
         [](ControllerFixture &f) {
             f.c().app.authTokenProvider.set(u"bm-gqnrkjh"_s);
             f.c().app.authTokenProvider.set(std::nullopt);
         },
         [](ControllerFixture &f) {
             f.drive([] { return false; }, 1500ms);
             return true;
         },
         false},
        {"engine restarted by the user", [](ControllerFixture &f) { f.run(CoreControllerExt::restartCore(f.ctl())); },
         [](ControllerFixture &f) { return status(f) == CoreStatus::connected; }, false},
        {"engine killed", [](ControllerFixture &f) { killEngine(f); },
         [](ControllerFixture &f) { return !f.notices.isEmpty(); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ControllerFixtureOptions options;
        options.coreManager = true;
        // What the exit ends the process with and flushes to.
        options.shell = [](ControllerFixture &f) {
            ControllerShell shell;
            shell.terminate = [] {};
            shell.database = f.db.get();
            return shell;
        };
        ControllerFixture f(options);
        configure(f, false);
        (void)f.addProfile(1, standardProfile());
        ASSERT_TRUE(f.startEngine());
        ASSERT_EQ(f.run(SafeStartControllerExt::safeStart(f.ctl(), StartTrigger::manual)), StartOutcome::started);
        ASSERT_EQ(status(f), CoreStatus::connected);
        f.notices.clear();

        c.end(f);
        ASSERT_TRUE(f.drive([&] { return c.settled(f); }, 10s)) << logs(f);
        // What the link delivers after the end has been heard too.
        f.drive([] { return false; }, 500ms);
        EXPECT_EQ(f.logged(lossLine), c.lost) << logs(f);
        EXPECT_EQ(f.logged(u"[engine] the proxy was running"_s), c.lost) << "only a loss is recovered";
    }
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

// Work on the engine runs detached (a repair, the checks' one restart of a
// session, the start that follows an engine loss): when the controller goes
// while it waits for the engine to come back, the rest of it must not run on
// the freed controller.
TEST(EngineLoss, EngineWorkUnderWayWhenTheControllerGoesStopsThere) {
    struct Case {
        const char *name;
        bool engineUp;
        std::function<QCoro::Task<>(AppController &)> work;
    };
    const Case cases[] = {
        {"restart", true, [](AppController &c) { return CoreControllerExt::restartCore(c); }},
        {"start", false,
         [](AppController &c) -> QCoro::Task<> {
             (void)co_await SafeStartControllerExt::safeStart(c, StartTrigger::manual);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ControllerFixture f(ControllerFixtureOptions::engineControl(Json::object(), /*fakeClock=*/true));
        configure(f, false);
        (void)f.addProfile(1, standardProfile());
        if (c.engineUp) {
            ASSERT_TRUE(f.startEngine());
        }
        const qsizetype inits = f.traced(u"initClash"_s).size();
        runDetached(c.work(f.ctl()));
        ASSERT_TRUE(f.drive([&f] { return status(f) == CoreStatus::connecting; }));
        f.request.reset();
        f.controller.reset();
        // What the work waits for: the new engine dialling in, then the
        // connect's least duration on the clock.
        ASSERT_TRUE(f.drive([&f] { return f.service->isCompleted(); }));
        f.clock->advance(CoreControllerExt::kConnectMinimum);
        EXPECT_EQ(status(f), CoreStatus::connecting) << "the work went on without its controller";
        EXPECT_EQ(f.traced(u"initClash"_s).size(), inits);
    }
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
