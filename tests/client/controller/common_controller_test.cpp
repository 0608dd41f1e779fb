// The controller's common parts without an engine: guarded execution and how
// a failure reaches the user, the per-second cycle that outlives a failing
// read, the telemetry queue's cap, the auto-connect intent, the selection
// context, the pin that went away, and the proxy rule of our own requests.
// Also what stops while the window draws nothing: the per-second figures, the
// power button's motion, the live pages' refreshes and the memory card's
// reading, each back at once with a fresh value.

#include "common/common_print.h"
#include "common/desktop/render.h"
#include "common/throttler.h"
#include "common/request/http_overrides.h"
#include "common/request/request_environment.h"
#include "controller/common_controller_ext.h"
#include "controller/proxies_controller_ext.h"
#include "controller/safe_start_controller_ext.h"
#include "controller_fixture.h"
#include "state/update_cycle.h"
#include "views/connection/connection_services.h"
#include "views/connection/connections_page.h"
#include "views/connection/requests_page.h"
#include "views/dashboard/cards/memory_info_model.h"
#include "views/dashboard/power/power_button_controller.h"
#include "views/logs/logs_page.h"
#include "views/logs/logs_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The co_return after the throw is what makes this a coroutine. Without it the exception would
// leave the call itself; with it the exception is kept in the returned task and reaches whoever
// awaits it, as a failing asynchronous step would.
QCoro::Task<> failWith(QString message) {
    throw std::runtime_error(message.toStdString());
    co_return;
}

// One failing task goes through safeRunVoid three ways: as a notice, as a dialog that has no view
// to show it, and as a dialog with a view. The fixture's lists of notices and dialogs tell which
// way was taken.
TEST(CommonController, SafeRunShowsAFailureAsNoticeOrDialog) {
    ControllerFixture f;
    const QStringList &notices = f.notices;
    const QList<MessageRequest> &dialogs = f.dialogs;
    int ends = 0;
    CommonControllerExt::SafeRunOptions quiet;
    // The counter is captured by reference, and the options are copied into the loud ones below,
    // so both runs count into the same variable.
    quiet.onEnd = [&ends] { ++ends; };
    // A failure that was shown to the user comes back as false and is not thrown on.
    EXPECT_FALSE(f.run(CommonControllerExt::safeRunVoid(
        f.ctl(), [] { return failWith(u"boom"_s); }, quiet)));
    // No title is set, so the log line has "null" where the later run has "Import".
    EXPECT_EQ(notices, QStringList{u"boom"_s});
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(f.logged(u"null ===> boom, "_s));

    // A dialog needs a view: without one the failure reaches the caller, after onEnd.
    f.messages.viewUp = false;
    // The copy keeps onEnd. Turning silence off is what moves the failure from the notices to the
    // dialogs.
    CommonControllerExt::SafeRunOptions loud = quiet;
    loud.silence = false;
    EXPECT_THROW(f.run(CommonControllerExt::safeRunVoid(
                     f.ctl(), [] { return failWith(u"bang"_s); }, loud)),
                 std::runtime_error);
    // One call from the quiet run and one from the run that threw: onEnd is called also when the
    // exception goes on to the caller.
    EXPECT_EQ(ends, 2);

    f.messages.viewUp = true;
    loud.title = u"Import"_s;
    EXPECT_FALSE(f.run(CommonControllerExt::safeRunVoid(
        f.ctl(), [] { return failWith(u"bang"_s); }, loud)));
    // The dialog may be recorded some turns of the event loop after the run has returned. The wait
    // must be an ASSERT, because first() below needs a list that is not empty.
    ASSERT_TRUE(spinUntil([&] { return !dialogs.isEmpty(); }));
    EXPECT_EQ(dialogs.first().message, u"bang"_s);
    EXPECT_EQ(dialogs.first().title, u"Import"_s);
    EXPECT_TRUE(f.logged(u"Import ===> bang, "_s));

    // The typed variant hands the task's own result through when nothing fails.
    const auto value = f.run(CommonControllerExt::safeRun<int>(f.ctl(), []() -> QCoro::Task<int> { co_return 7; }));
    EXPECT_EQ(value, 7);
}

// Passes are counted under a clock that moves when the test says, so the expected numbers are
// exact. drainEvents() after a step lets the timers that came due run their pass.
TEST(CommonController, UpdateCycleOutlivesAFailingPassAndStopsCleanly) {
    pelko::testing::FakeClock clock;
    ControllerFixture f;
    int runs = 0;
    UpdateCycle::Task flaky = [&runs]() -> QCoro::Task<> {
        // The second pass throws before it finishes. Counting comes first, so the failed pass is
        // part of the total too.
        if (++runs == 2) throw std::runtime_error("engine gone for a moment");
        co_return;
    };
    // The start runs the first pass before it returns, so the count is already 1 when the loop
    // below begins.
    f.run(f.global->handleStart({flaky}));
    const QDateTime started = *f.global->startTime;
    // Three steps of a second give passes 2, 3 and 4, and pass 2 is the one that throws. A cycle
    // ended by the exception would leave the count at 2.
    for (int i = 0; i < 3; ++i) {
        clock.advance(1000ms);
        drainEvents();
    }
    EXPECT_EQ(runs, 4) << "the pass after the failure still ran";
    EXPECT_TRUE(f.logged(u"update pass failed, next pass in 1 s"_s));

    // A second start neither restarts the cycle nor moves the start time.
    clock.advance(500ms);
    // Two tasks are handed over, half a second into the interval. Had this start been taken up,
    // both would have run and the count would go past 5; instead the running cycle keeps its one
    // task and its beat, and the next pass comes when the second is full.
    f.run(f.global->handleStart({flaky, flaky}));
    EXPECT_EQ(*f.global->startTime, started);
    clock.advance(500ms);
    drainEvents();
    EXPECT_EQ(runs, 5);

    // Stopping clears the start time and ends the cycle: five more seconds of the clock bring no
    // pass.
    f.run(f.global->handleStop({}));
    EXPECT_FALSE(f.global->startTime.has_value());
    clock.advance(5000ms);
    drainEvents();
    EXPECT_EQ(runs, 5);
    EXPECT_FALSE(f.global->updateCycle().isCycling());
}

// Connected with the program's per-second tasks, a render in the shell and the
// power button made as the dashboard makes it; then hidden and shown again.
TEST(CommonController, AHiddenWindowStopsWhatOnlyFeedsItAndShowingRefreshesIt) {
    ControllerFixtureOptions options = ControllerFixtureOptions::engineControl(Json::object(), /*fakeClock=*/true);
    options.render = true;
    ControllerFixture f(options);
    ASSERT_TRUE(f.startEngine());
    Render &render = *f.render;
    const auto power = PowerButtonController::forController(f.ctl());
    // Waits by the fixture's clock, not the wall clock, while the engine is served. The ASSERT
    // inside the lambda leaves the lambda alone, so after a timeout the test still runs on to its
    // next check.
    const auto advance = [&f](std::chrono::milliseconds span) {
        const auto until = f.clock->monotonic() + span;
        ASSERT_TRUE(f.drive([&] { return f.clock->monotonic() >= until; }));
    };
    // Counts the reads that were really sent, by the fixture's trace of getTraffic calls, so a
    // read that was skipped cannot look like one that gave the same figures.
    const auto reads = [&f] { return f.traced(u"getTraffic"_s).size(); };
    AppController *c = &f.ctl();
    // The tasks hold a plain pointer to the controller, which the fixture owns. The cycle is
    // stopped at the end of the test, while that pointer is still good.
    f.run(f.global->handleStart({[c] { return CommonControllerExt::updateRunTime(*c); },
                                 [c] { return CommonControllerExt::updateTraffic(*c); }}));
    f.c().app.coreStatusProvider.set(CoreStatus::connected);
    advance(3s);
    ASSERT_GE(reads(), 3);
    ASSERT_TRUE(power->motion()->running());

    render.pause();
    advance(6s);  // the pause itself comes 5 s after the hide
    ASSERT_TRUE(render.paused());
    // The figures are noted after the pause has been seen, because reads may go on in the seconds
    // between the hide and the pause.
    const auto readsHidden = reads();
    const auto runTimeHidden = f.c().app.runTimeProvider.value();
    const QString timeTextHidden = power->timeText();
    EXPECT_FALSE(power->motion()->running()) << "the ambient motion stops with the frames";
    advance(10s);
    EXPECT_EQ(reads(), readsHidden) << "no traffic read for a hidden window";
    EXPECT_EQ(f.c().app.runTimeProvider.value(), runTimeHidden) << "no run-time tick for a hidden window";
    EXPECT_EQ(power->timeText(), timeTextHidden);

    render.resume();
    // Fresh at once: the run time in the same turn, the traffic as soon as
    // the engine answers, with no second of the clock passing.
    const auto shownAt = f.clock->monotonic();
    ASSERT_TRUE(f.drive([&] { return reads() > readsHidden; }));
    // Under one second of the clock since the window was shown means that the showing itself
    // caused the read, not the next regular pass.
    EXPECT_LT(f.clock->monotonic() - shownAt, 1000ms);
    ASSERT_TRUE(f.c().app.runTimeProvider.value().has_value());
    // The run time is in milliseconds and follows the time passed, not the number of ticks. With
    // 8,000 noted at the pause, the ten hidden seconds make it at least 18,000 in one step.
    EXPECT_GE(*f.c().app.runTimeProvider.value(), *runTimeHidden + 10'000);
    EXPECT_NE(power->timeText(), timeTextHidden);
    EXPECT_TRUE(power->motion()->running());
    const auto readsShown = reads();
    advance(3s);
    // Three seconds should bring about three passes; asking for two leaves room for where in the
    // interval the count began.
    EXPECT_GE(reads(), readsShown + 2) << "the poll runs on once shown";
    f.run(f.global->handleStop({}));
}

// The connections page's loop, the requests and logs pages' followers and a
// memory card, each made as the home screen makes it, while the window hides
// and shows again.
TEST(CommonController, AHiddenWindowHoldsTheLivePagesAndTheMemoryCardAndShowingRefreshesThem) {
    ControllerFixtureOptions options = ControllerFixtureOptions::engineControl(Json::object(), /*fakeClock=*/true);
    options.render = true;
    ControllerFixture f(options);
    ASSERT_TRUE(f.startEngine());
    Render &render = *f.render;
    const auto connectionServices = ConnectionServices::forController(f.ctl());
    const auto logsServices = LogsServices::forController(f.ctl(), nullptr);
    const auto memory = MemoryInfoModel::forController(f.ctl());
    // The create methods return plain pointers and the caller owns the pages. They are declared
    // after the services, so they are destroyed before them.
    const std::unique_ptr<ConnectionsPage> connections(connectionServices->createConnectionsPage());
    const std::unique_ptr<RequestsPage> requests(connectionServices->createRequestsPage());
    const std::unique_ptr<LogsPage> logs(logsServices->createLogsPage());
    const auto memoryPoll = memory->startPolling();
    const auto advance = [&f](std::chrono::milliseconds span) {
        const auto until = f.clock->monotonic() + span;
        ASSERT_TRUE(f.drive([&] { return f.clock->monotonic() >= until; }));
    };
    const auto asked = [&f](const QString &method) { return f.traced(method).size(); };
    int n = 0;
    const auto arrive = [&f, &n] {
        Log log;
        log.payload = u"line %1"_s.arg(++n);
        f.c().app.addLog(log);
        TrackerInfo info;
        info.id = u"request %1"_s.arg(n);
        f.c().app.addRequest(info);
    };
    arrive();
    advance(3s);
    // These floors show that all four followers were at work before the hide. Without them the
    // unchanged counts below would prove nothing.
    ASSERT_GE(asked(u"getConnections"_s), 3);
    ASSERT_GE(asked(u"getMemory"_s), 2);
    ASSERT_GE(logs->applied(), 2);
    ASSERT_GE(requests->applied(), 2);

    render.pause();
    advance(6s);  // the pause itself comes 5 s after the hide
    ASSERT_TRUE(render.paused());
    // Noted once the pause is in force. The polls are compared by calls sent to the engine, the
    // two pages by how often they applied new content.
    const auto connectionsHidden = asked(u"getConnections"_s);
    const auto memoryHidden = asked(u"getMemory"_s);
    const int logsHidden = logs->applied();
    const int requestsHidden = requests->applied();
    // The state takes the new entries although the window is hidden; what must hold still is the
    // pages' applied count.
    arrive();
    advance(10s);
    EXPECT_EQ(asked(u"getConnections"_s), connectionsHidden) << "no connections refresh for a hidden window";
    EXPECT_EQ(asked(u"getMemory"_s), memoryHidden) << "no memory reading for a hidden window";
    EXPECT_EQ(logs->applied(), logsHidden) << "the logs page is not shown lines while hidden";
    EXPECT_EQ(requests->applied(), requestsHidden) << "the requests page is not shown requests while hidden";

    render.resume();
    const auto shownAt = f.clock->monotonic();
    // Waits until all four have moved on. The polls need an answer from the engine, so they cannot
    // be checked in the same turn as the resume.
    ASSERT_TRUE(f.drive([&] {
        return asked(u"getConnections"_s) > connectionsHidden && asked(u"getMemory"_s) > memoryHidden &&
               logs->applied() > logsHidden && requests->applied() > requestsHidden;
    }));
    EXPECT_LT(f.clock->monotonic() - shownAt, 1000ms) << "fresh at once, not at the next tick";
    const QList<Log> shown = logs->state().logs;
    // A raised count alone could come from applying the old list again, so the content is checked
    // too.
    EXPECT_TRUE(std::any_of(shown.cbegin(), shown.cend(), [](const Log &l) { return l.payload == u"line 2"_s; }))
        << "the line that came while hidden is shown";
    const auto connectionsShown = asked(u"getConnections"_s);
    const auto memoryShown = asked(u"getMemory"_s);
    advance(5s);
    EXPECT_GE(asked(u"getConnections"_s), connectionsShown + 3) << "the refresh loop runs on once shown";
    EXPECT_GE(asked(u"getMemory"_s), memoryShown + 1) << "the memory reading runs on once shown";
}

// The heartbeat reads the traffic since its last beat while the window is
// hidden: one pass of its own, which arms nothing after it.
TEST(CommonController, AQuietCycleRunsOnePassWhenAsked) {
    pelko::testing::FakeClock clock;
    ControllerFixture f;
    int runs = 0;
    UpdateCycle::Task count = [&runs]() -> QCoro::Task<> {
        ++runs;
        co_return;
    };
    // The cycle is driven directly through setQuiet and refreshWhenQuiet, without a window or a
    // render.
    UpdateCycle &cycle = f.global->updateCycle();
    f.run(cycle.refreshWhenQuiet());
    EXPECT_EQ(runs, 0) << "nothing before a start";
    // Quiet is set before the start, so the first pass runs but no timer follows it: the count
    // stays at 1 over the next five seconds.
    cycle.setQuiet(true);
    f.run(f.global->handleStart({count}));
    EXPECT_EQ(runs, 1) << "a start while quiet still runs its first pass";
    clock.advance(5000ms);
    drainEvents();
    EXPECT_EQ(runs, 1);
    f.run(cycle.refreshWhenQuiet());
    EXPECT_EQ(runs, 2);
    clock.advance(5000ms);
    drainEvents();
    EXPECT_EQ(runs, 2) << "the asked pass armed no other";
    cycle.setQuiet(false);
    // No clock step and no event loop turn lies between the two lines, so leaving quiet runs a
    // pass within the call itself. It also arms the timer again, which brings pass 4 one second
    // later.
    EXPECT_EQ(runs, 3);
    f.run(cycle.refreshWhenQuiet());
    EXPECT_EQ(runs, 3) << "not quiet: the cycle's own passes are fresh enough";
    clock.advance(1000ms);
    drainEvents();
    EXPECT_EQ(runs, 4);
    f.run(f.global->handleStop({}));
    // The same change from quiet to not quiet that ran pass 3 above; after a stop it must neither
    // run a pass nor arm one.
    cycle.setQuiet(true);
    cycle.setQuiet(false);
    clock.advance(3000ms);
    drainEvents();
    EXPECT_EQ(runs, 4) << "a stopped cycle stays stopped when the window comes back";
}

TEST(CommonController, TelemetryQueueKeepsTheNewest200) {
    ControllerFixture f;
    // Events 0 to 200 are 201 in number, one over the cap. The oldest, 0, is dropped, which leaves
    // 1 to 200 in their order.
    for (int i = 0; i < 201; ++i) f.global->queueTelemetryEvent(Json{{"n", i}});
    const QList<Json> drained = f.global->drainTelemetryEvents();
    ASSERT_EQ(drained.size(), 200);
    EXPECT_EQ(drained.first()["n"], 1);
    EXPECT_EQ(drained.last()["n"], 200);
    // Draining empties the queue, so an event is handed out once.
    EXPECT_TRUE(f.global->drainTelemetryEvents().isEmpty());
}

TEST(CommonController, PendingAutoConnectIsConsumedOnlyWhenItShould) {
    QList<StartTrigger> starts;
    ControllerFixtureOptions options;
    // Takes the place of the real start and records its trigger. It sets no run time, so the
    // controller still counts as not connected after it.
    options.safeStart = [&starts](StartTrigger t) -> QCoro::Task<> {
        starts.push_back(t);
        co_return;
    };
    ControllerFixture f(options);
    AppController &c = f.ctl();
    SafeStartControllerExt::noteAutoConnectIntent(c, u"boot"_s);
    // An intent is already waiting, so the second note is not logged and the first reason stands.
    SafeStartControllerExt::noteAutoConnectIntent(c, u"again"_s);
    EXPECT_TRUE(f.logged(u"[safe-start] auto-connect intent recorded (boot)"_s));
    EXPECT_FALSE(f.logged(u"(again)"_s));

    f.global->exiting = true;
    f.run(SafeStartControllerExt::consumePendingAutoConnect(c, u"profile"_s));
    EXPECT_TRUE(SafeStartControllerExt::hasPendingAutoConnect(c)) << "nothing happens during exit";
    f.global->exiting = false;

    f.c().config.appSettingProvider.update([](AppSettingProps p) {
        p.autoRun = true;
        return p;
    });
    f.run(SafeStartControllerExt::consumePendingAutoConnect(c, u"subscription applied"_s));
    EXPECT_EQ(starts, QList<StartTrigger>{StartTrigger::autoRunPending});
    EXPECT_TRUE(f.logged(u"[safe-start] consuming pending auto-connect (subscription applied)"_s));

    // A run time that is set means connected. No new intent was noted since the start above, so
    // the one cancelled here is the first: it outlives the start attempt and goes when a
    // connection is found.
    f.c().app.runTimeProvider.set(10);
    f.run(SafeStartControllerExt::consumePendingAutoConnect(c, u"x"_s));
    EXPECT_TRUE(f.logged(u"[safe-start] auto-connect intent cancelled (already connected)"_s));
    EXPECT_FALSE(SafeStartControllerExt::hasPendingAutoConnect(c));

    // Back to not connected, so that the switched-off autoRun is the one reason left for
    // cancelling the new intent.
    f.c().app.runTimeProvider.set(std::nullopt);
    SafeStartControllerExt::noteAutoConnectIntent(c, u"network"_s);
    f.c().config.appSettingProvider.update([](AppSettingProps p) {
        p.autoRun = false;
        return p;
    });
    f.run(SafeStartControllerExt::consumePendingAutoConnect(c, u"x"_s));
    EXPECT_TRUE(f.logged(u"[safe-start] auto-connect intent cancelled (autoRun turned off)"_s));
    EXPECT_EQ(starts.size(), 1);
}

// captureSelectionContext returns a test that tells later whether the state it was taken in still
// holds. Work that waits in between can ask it before acting on a selection that may be out of
// date.
TEST(CommonController, SelectionContextTurnsStale) {
    ControllerFixture f;
    f.addProfile(1, standardProfile());
    struct Case {
        const char *name;
        std::function<void(ControllerFixture &, bool &)> change;
    };
    const QList<Case> cases{
        {"nothing changed", [](ControllerFixture &, bool &) {}},
        {"current profile changed", [](ControllerFixture &g, bool &) { g.c().config.currentProfileIdProvider.set(2); }},
        {"engine reconfigured",
         [](ControllerFixture &g, bool &) {
             // An empty replacement that succeeds is enough: going through selectionEpoch makes
             // contexts captured earlier stale, whatever the work inside does.
             auto replaced = g.core->selectionEpoch.replace<bool>([]() -> QCoro::Task<bool> { co_return true; });
             g.run(std::move(replaced));
         }},
        {"caller's test false", [](ControllerFixture &, bool &current) { current = false; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Profile and flag are set anew and the context is captured after that, so what one case
        // changed does not reach the next.
        f.c().config.currentProfileIdProvider.set(1);
        bool current = true;
        const auto ctx = f.ctl().captureSelectionContext([&current] { return current; });
        c.change(f, current);
        // The change came after the capture, so the context must notice it when called. Just the
        // first case, which changes nothing, expects true.
        EXPECT_EQ(ctx(), std::string(c.name) == "nothing changed");
    }
    // This context is captured and asked with nothing changed in between, so false here comes from
    // the absent profile.
    f.c().config.currentProfileIdProvider.set(std::nullopt);
    EXPECT_FALSE(f.ctl().captureSelectionContext()()) << "without a profile nothing is current";
}

TEST(CommonController, PinGoneFromTheMainGroupIsCleared) {
    ControllerFixture f;
    Profile p = f.addProfile(1, standardProfile());
    // Main points at a proxy its group no longer offers, while Other holds a good choice. The
    // changed profile is a local copy and takes effect with the put below.
    p.selectedMap = OrderedStringMap{{u"Main"_s, u"Gone"_s}, {u"Other"_s, u"A"_s}};
    f.c().profiles.put(p);
    Group main;
    main.name = u"Main"_s;
    main.all = {Proxy{u"A"_s, u"Shadowsocks"_s, {}}, Proxy{u"B"_s, u"Shadowsocks"_s, {}}};
    f.c().app.groupsProvider.set(makeShared<QList<Group>>(QList<Group>{main}));
    f.c().config.appSettingProvider.update([](AppSettingProps s) {
        s.lockedNode = u"Gone"_s;
        return s;
    });

    // Clears the pin in the settings and also removes Main's entry from the profile's selection,
    // or the gone proxy would stay chosen there. Other's entry is left as it was.
    ProxiesControllerExt::reconcileLockedNode(f.ctl());
    EXPECT_TRUE(f.logged(
        u"[pin] locked node \"Gone\" is gone from the main group (2 candidates) → clearing the pin, auto mode resumes"_s));
    EXPECT_TRUE(f.c().config.appSettingProvider.value().lockedNode.isEmpty());
    EXPECT_EQ(f.profile(1)->selectedMap, (OrderedStringMap{{u"Other"_s, u"A"_s}}));

    // A pin still offered stays.
    f.c().config.appSettingProvider.update([](AppSettingProps s) {
        s.lockedNode = u"B"_s;
        return s;
    });
    ProxiesControllerExt::reconcileLockedNode(f.ctl());
    EXPECT_EQ(f.c().config.appSettingProvider.value().lockedNode, u"B"_s);
}

// The log page lists the application's own lines from the attach on, and
// stops reading them when the controller goes.
TEST(CommonController, TheApplicationsLinesReachTheLogPageOnceAttached) {
    // Looks into the list the log page is fed from, not at a page. A missing ring counts as
    // holding no lines.
    const auto pageHas = [](ControllerFixture &f, const QString &text) {
        const Ring<Log> ring = f.c().app.logsProvider.value();
        if (!ring) return false;
        for (const Log &l : ring->list())
            if (l.payload.contains(text)) return true;
        return false;
    };
    {
        // The inner block ends the fixture and its controller before the last line is printed.
        // CommonPrint is shared by the whole process and lives on, so a listener left behind would
        // then be called for a controller that is gone.
        ControllerFixture f;
        CommonPrint::instance().log(u"before the attach"_s);
        EXPECT_FALSE(pageHas(f, u"before the attach"_s));
        f.ctl().markAttached();
        CommonPrint::instance().log(u"after the attach"_s);
        EXPECT_TRUE(pageHas(f, u"[APP] "_s));
        EXPECT_TRUE(pageHas(f, u"after the attach"_s));
    }
    // Nothing is left pointing at the gone page.
    CommonPrint::instance().log(u"after the controller"_s);
}

TEST(CommonController, OwnRequestsGoThroughTheProxyOnlyWhileItRuns) {
    ControllerFixture f;
    // One finder serves the whole test: it looks at the controller's state on each lookup, so the
    // answers change without making it anew.
    TarnvelHttpOverrides finder(f.ctl().requestHost());
    f.c().config.patchClashConfigProvider.update([](ClashConfig p) {
        p.mixedPort = 7899;
        return p;
    });
    // The path and the query both carry a secret, which the log checks below look for. Host and
    // port are the part that may be logged.
    const QUrl subscription(u"https://sub.example.com:8443/s/t0ken/client?token=s3cret"_s);

    EXPECT_EQ(finder.handleFindProxy(subscription).type(), QNetworkProxy::NoProxy) << "before the attach";
    EXPECT_FALSE(f.logged(u"find "_s));

    f.ctl().markAttached();
    // Attached but without a run time, the request still goes direct. From here on the lookup is
    // logged, cut after the port.
    EXPECT_EQ(finder.handleFindProxy(subscription).type(), QNetworkProxy::NoProxy);
    EXPECT_TRUE(f.logged(u"find https://sub.example.com:8443/… proxy:false"_s));
    EXPECT_FALSE(f.logged(u"t0ken"_s));

    // A run time being set is what counts as running. The port then comes from the mixedPort
    // configured above.
    f.c().app.runTimeProvider.set(1);
    const QNetworkProxy proxied = finder.handleFindProxy(subscription);
    EXPECT_EQ(proxied.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(proxied.port(), 7899);
    // A loopback address goes direct even while the proxy runs.
    EXPECT_EQ(finder.handleFindProxy(QUrl(u"http://127.0.0.1:9090/x"_s)).type(), QNetworkProxy::NoProxy);
    // Checked last, over all lines, so that the lookup that went through the proxy is covered as
    // well as the direct ones.
    for (const QString &line : f.logLines()) EXPECT_FALSE(line.contains(u"s3cret"_s)) << line.toStdString();
}

}  // namespace
