// Engine events reaching the application state, with the fake clock driving
// the 5 s and 600 ms debounces. One fake clock serves the whole program: the
// process-wide debouncer keeps the timers it made first.

#include "core/core_app_hooks.h"
#include "core/core_manager.h"
#include "facade_fixture.h"
#include "support/gcc_string_warnings.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QString qm(const char *s) { return QString::fromUtf8(s); }

// A function-local static is built on the first call and lives until the program ends, so it
// outlasts every fixture that uses it.
pelko::testing::FakeClock &fakeClock() {
    static pelko::testing::FakeClock clock;
    return clock;
}

// Moves the fake clock in small steps, letting queued work run between them.
void advance(std::chrono::milliseconds by) {
    // The last step is as short as what is left: 250 ms runs as 100, 100 and 50, and the total is
    // exact.
    for (auto left = by; left > 0ms; left -= std::min<std::chrono::milliseconds>(left, 100ms)) {
        fakeClock().advance(std::min<std::chrono::milliseconds>(left, 100ms));
        // Work that comes due may start a further timer. In one large jump that timer would begin
        // only at the end of the jump, and the second debounce, which follows the first, would
        // come too late.
        QCoreApplication::processEvents();
    }
    drainEvents();
}

// Stands in for the application: calls are counted or recorded, and "foreground" and
// "refreshFails" let a test choose what the manager is told.
struct FakeHooks final : CoreAppHooks {
    void showNotifier(const QString &text) override { notices << text; }
    bool isForeground() const override { return foreground; }
    void fullSetup() override { ++fullSetups; }
    void updateConfig() override { ++configPushes; }
    void updateGroups() override { ++groupReads; }
    // The coroutine awaits nothing, so it has finished by the time the call returns, and the
    // counter can be read as soon as the debounce has fired.
    QCoro::Task<Result<void>> refreshGroupsAndSyncGlobal() override {
        ++refreshes;
        co_return refreshFails ? Result<void>::error(qm("engine gone")) : Result<void>::success();
    }
    void engineLost(const QString &reason) override { losses << reason; }
    QStringList notices;
    QStringList losses;
    bool foreground = true;
    bool refreshFails = false;
    int fullSetups = 0, configPushes = 0, groupReads = 0, refreshes = 0;
};

CoreEvent event(CoreEventType type, Json data) { return CoreEvent{type, std::move(data)}; }

class CoreManagerTest : public ::testing::Test {
protected:
    // The manager is not built here. A test first puts values into the cells or attaches the
    // engine, then calls make().
    CoreManagerTest() {
        fakeClock();
        // Set by hand, since many of these tests attach no engine, and a crash event is acted on
        // only in the connected state.
        app.coreStatusProvider.set(CoreStatus::connected);
    }
    // Work a test leaves open (a crash's shutdown asking the helper service,
    // a request waiting for an engine socket) waits on limits of the shared
    // fake clock. Left so, a later test's clock fires it into objects that are
    // gone; it ends here, while this test's objects still stand.
    ~CoreManagerTest() override { advance(15s); }
    // The values in the cells at this moment are the manager's starting point. The setup state
    // present now triggers nothing later, while the log setting present now does send its request.
    void make() {
        manager = std::make_unique<CoreManager>(
            *f.controller, CoreManagerCells{app, appSetting, setupState, updateParams}, hooks, events);
    }
    // Draining the event loop here lets a test check the effects of an event right after sending
    // it.
    void send(CoreEvent e) {
        events.sendEvent(std::move(e));
        drainEvents();
    }

    FacadeFixture f;
    AppCells app{AppState::initial(Brightness::light, 10)};
    StateCell<AppSettingProps> appSetting;
    StateCell<std::optional<SetupState>> setupState;
    StateCell<UpdateParams> updateParams;
    FakeHooks hooks;
    CoreEventManager events;
    // Declared last and so destroyed first, while the controller, cells, hooks and event source
    // handed to it still exist.
    std::unique_ptr<CoreManager> manager;
};

// Two debounces follow each other: 5 s after the last delay, then 600 ms more, 5600 ms in all.
// Each new delay starts the wait again, so ten events end in one read of the groups.
TEST_F(CoreManagerTest, ABurstOfDelaysRefreshesTheGroupsOnceAbout5600msAfterTheLast) {
    make();
    for (int i = 0; i < 10; ++i) {
        PELKO_FALSE_STRING_WARNINGS_OFF  // GCC 12, see the header
            send(event(CoreEventType::delay,
                       Json({{"name", "N" + std::to_string(i)}, {"url", "http://t/"}, {"value", i}})));
        PELKO_FALSE_STRING_WARNINGS_ON
        advance(100ms);
    }
    // The delays themselves reach the state at once; only the refresh of the groups is held back.
    // Ten different names give ten entries under the one url.
    EXPECT_EQ(app.delayDataSourceProvider.value()->value(qm("http://t/")).size(), 10);
    EXPECT_EQ(app.delayDataSourceProvider.value()->value(qm("http://t/")).value(qm("N7")), 7);
    // The last event came 100 ms ago.
    advance(5400ms);
    EXPECT_EQ(hooks.groupReads, 0) << "5.5 s after the last delay: still waiting";
    advance(200ms);
    EXPECT_EQ(hooks.groupReads, 1);
    // A further ten seconds would show a second read left over from one of the earlier events.
    advance(10s);
    EXPECT_EQ(hooks.groupReads, 1);
}

TEST_F(CoreManagerTest, LogsAndRequestsGoToTheirListsAndOnlyErrorTextsAreShown) {
    make();
    send(event(CoreEventType::log, Json({{"LogLevel", "info"}, {"Payload", "fine"}})));
    send(event(CoreEventType::log, Json({{"LogLevel", "error"}, {"Payload", "dial failed"}})));
    send(event(CoreEventType::log, Json({{"LogLevel", "error"}, {"Payload", ""}})));
    // All three lines are kept, the info line and the empty error text too. A notice needs both
    // the level "error" and a text that is not empty.
    ASSERT_EQ(app.logsProvider.value()->list().size(), 3);
    EXPECT_EQ(app.logsProvider.value()->list()[1].payload, qm("dial failed"));
    EXPECT_EQ(hooks.notices, QStringList{qm("dial failed")});

    // What the engine writes of an address keeps neither user info nor query.
    send(event(CoreEventType::log,
               Json({{"LogLevel", "warning"},
                     {"Payload", "fetch https://user:pw@sub.example/api/v1/client?token=s3cret failed"}})));
    // Read from the stored list, so the address is already shortened when the line is kept, not
    // merely when it is shown. Host and path stay, which leaves the line useful for finding the
    // failing fetch.
    const QString written = app.logsProvider.value()->list().last().payload;
    EXPECT_FALSE(written.contains(qm("s3cret")));
    EXPECT_FALSE(written.contains(qm("pw@")));
    EXPECT_TRUE(written.contains(qm("sub.example/api/v1/client"))) << written.toStdString();

    send(event(CoreEventType::request,
               Json::parse(R"({"id":"c1","start":"2026-01-01T00:00:00Z","metadata":{"host":"a.example"},
                               "chains":["A"],"rule":"MATCH","rulePayload":""})")));
    ASSERT_EQ(app.requestsProvider.value()->list().size(), 1);
    EXPECT_EQ(app.requestsProvider.value()->list()[0].metadata.host, qm("a.example"));
}

// Two decisions are tested apart from each other. Shutting down depends on the status being
// connected; the notice depends further on the foreground and on the message.
TEST_F(CoreManagerTest, CrashHandlingByStatusMessageAndForeground) {
    struct Row {
        const char *name;
        CoreStatus status;
        const char *message;
        bool foreground;
        bool shown;
        bool shutDown;
    };
    // "socket done" tells just that the link ended, so it is not shown even in the foreground.
    // While connecting or disconnected, a crash event changes no status, shows nothing and shuts
    // nothing down.
    const Row rows[] = {
        {"link end while connected", CoreStatus::connected, "socket done", true, false, true},
        {"engine reason in the foreground", CoreStatus::connected, "panic: out of memory", true, true, true},
        {"engine reason in the background", CoreStatus::connected, "panic: out of memory", false, false, true},
        {"while connecting", CoreStatus::connecting, "socket done", true, false, false},
        {"while disconnected", CoreStatus::disconnected, "panic", true, false, false},
    };
    make();
    int shutdowns = 0;
    // Counts how often the controller gives up the engine; a crash that is acted on must do so
    // exactly once.
    f.controller->onCoreInvalidate = [&] { ++shutdowns; };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        hooks.notices.clear();
        hooks.losses.clear();
        shutdowns = 0;
        hooks.foreground = row.foreground;
        // Set anew for each row, because a row that shuts down leaves the shared status at
        // disconnected.
        app.coreStatusProvider.set(row.status);
        send(event(CoreEventType::crash, Json(row.message)));
        EXPECT_EQ(app.coreStatusProvider.value(), row.shutDown ? CoreStatus::disconnected : row.status);
        EXPECT_EQ(hooks.notices, row.shown ? QStringList{qm(row.message)} : QStringList());
        EXPECT_EQ(shutdowns, row.shutDown ? 1 : 0);
        // The application hears of the loss once the engine is down.
        drainEvents();
        // The application gets the reason for every shutdown, also for "socket done" and in the
        // background, where the user is shown no notice.
        EXPECT_EQ(hooks.losses, row.shutDown ? QStringList{qm(row.message)} : QStringList());
    }
}

// Uses a real link, where the table test above had none, so the shutdown can be seen from both
// ends: the engine's socket closes and the service is no longer complete.
TEST_F(CoreManagerTest, CrashWhileConnectedShutsTheEngineLinkDown) {
    ASSERT_TRUE(f.attach());
    make();
    (void)f.nextRequest();  // stopLog for the present setting
    send(event(CoreEventType::crash, Json("socket done")));
    EXPECT_TRUE(f.engine.waitForClose());
    EXPECT_FALSE(f.service->isCompleted());
}

TEST_F(CoreManagerTest, LoadedProviderIsReplacedAndTheRefreshFollowsFiveSecondsLater) {
    ASSERT_TRUE(f.attach());
    ExternalProvider old;
    old.name = qm("prov");
    old.type = qm("Proxy");
    old.count = 1;
    old.vehicleType = qm("HTTP");
    ExternalProvider other = old;
    other.name = qm("other");
    // The provider to be replaced is in second place. An update that went by position instead of
    // name would hit "other" and fail the check below.
    app.providersProvider.set(makeShared<QList<ExternalProvider>>(QList<ExternalProvider>{other, old}));
    make();
    (void)f.nextRequest();  // stopLog

    // The event carries just the name; the manager has to ask the engine for the provider's new
    // state.
    send(event(CoreEventType::loaded, Json("prov")));
    const Json r = f.nextRequest();
    ASSERT_EQ(r["method"], "getExternalProvider");
    EXPECT_EQ(r["data"], "prov");
    f.answer(r, R"({"name":"prov","type":"Proxy","count":9,"vehicle-type":"HTTP","update-at":"2026-01-02T03:04:05Z"})");
    // The answer crosses a real socket, so the test turns the event loop until the count has gone
    // from 1 to 9 instead of moving the fake clock.
    ASSERT_TRUE(spinUntil([&] { return app.providersProvider.value()->at(1).count == 9; }));
    EXPECT_EQ(app.providersProvider.value()->at(0), other);

    // 4900 ms is just short of the 5 s debounce, and 200 ms more make 5100 ms, just past it.
    advance(4900ms);
    EXPECT_EQ(hooks.refreshes, 0);
    advance(200ms);
    EXPECT_EQ(hooks.refreshes, 1);
}

TEST_F(CoreManagerTest, UnknownProviderChangesNothingButStillRefreshesAndAFailureIsLogged) {
    ASSERT_TRUE(f.attach());
    make();
    (void)f.nextRequest();  // stopLog
    // Keeps the shared pointer itself, so the later comparison is one of identity and not of
    // content.
    const auto before = app.providersProvider.value();
    hooks.refreshFails = true;

    send(event(CoreEventType::loaded, Json("gone")));
    // An empty answer reads as no provider, so there is nothing to put in the list, yet the
    // refresh still has to follow.
    f.answer(f.nextRequest(), "");
    advance(5100ms);
    EXPECT_EQ(hooks.refreshes, 1);
    EXPECT_EQ(app.providersProvider.value(), before) << "the list is not even replaced by an equal copy";
    // The failed Result ends in the log, with the provider's name and the engine's reason in the
    // line.
    EXPECT_TRUE(f.logged(qm("onLoaded(\"gone\"): refresh groups + global sync failed: engine gone")));
}

TEST_F(CoreManagerTest, TheLogStreamFollowsTheSettingFromTheStart) {
    ASSERT_TRUE(f.attach());
    AppSettingProps on = appSetting.value();
    on.openLogs = true;
    // Set before make(), so "startLog" must come from the value found at creation and not from a
    // change.
    appSetting.set(on);
    make();
    EXPECT_EQ(f.nextRequest()["method"], "startLog");

    AppSettingProps other = on;
    other.testUrl = qm("http://elsewhere/");
    appSetting.set(other);
    drainEvents();
    // The short limit keeps the test quick: nothing is expected here, and the default limit would
    // wait five seconds to find that out.
    EXPECT_TRUE(f.nextRequest(100ms).is_null()) << "other settings do not touch the log stream";

    // Copied from "other" and not from "on", so openLogs is the one field that differs from the
    // present value.
    AppSettingProps off = other;
    off.openLogs = false;
    appSetting.set(off);
    drainEvents();
    EXPECT_EQ(f.nextRequest()["method"], "stopLog");
}

TEST_F(CoreManagerTest, SettingsAndProfileWatchesReactToRealChangesOnly) {
    SetupState first;
    first.profileId = 1;
    setupState.set(first);
    make();
    drainEvents();
    EXPECT_EQ(hooks.fullSetups, 0) << "the value present at creation is not a change";

    SetupState sameProfile = first;
    // The state changes but the profile id stays 1. The watch compares the id, so no full setup
    // follows.
    sameProfile.overrideDns = true;
    setupState.set(sameProfile);
    drainEvents();
    EXPECT_EQ(hooks.fullSetups, 0);
    SetupState second = first;
    second.profileId = 2;
    setupState.set(second);
    drainEvents();
    EXPECT_EQ(hooks.fullSetups, 1);
    // Going from a profile to none counts as a change too, and brings the count to 2.
    setupState.set(std::nullopt);
    drainEvents();
    EXPECT_EQ(hooks.fullSetups, 2);

    UpdateParams p = updateParams.value();
    p.mixedPort = 7891;
    updateParams.set(p);
    drainEvents();
    // The second change comes 300 ms after the first and restarts the wait. At 800 ms only 500 ms
    // have passed since that second change, so nothing is pushed; at 1000 ms it is 700 ms, and
    // both changes go out in one push.
    advance(300ms);
    p.mode = Mode::global;
    updateParams.set(p);
    drainEvents();
    advance(500ms);
    EXPECT_EQ(hooks.configPushes, 0) << "600 ms after the last change, not the first";
    advance(200ms);
    EXPECT_EQ(hooks.configPushes, 1);
    updateParams.set(p);  // equal: nothing
    drainEvents();
    advance(1s);
    EXPECT_EQ(hooks.configPushes, 1);
}

}  // namespace
