// The root view's own duties around the boot, over a real controller and
// store in a temporary home and a fake clock: the start-up records before the
// decision, the client-report hook and version read, auto-run switched off
// during a start, the periodic work that re-arms only after its pass has
// ended, and the network type the heartbeat reports.

#include "application/boot/boot_sequence.h"
#include "common/completer.h"
#include "controller/app_controller.h"
#include "controller/safe_start_controller_ext.h"
#include "controller/controller_fixture.h"
#include "support/event_loop.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

struct Duties {
    Duties() : f(fakeClockOptions()) {
        deps.container = f.container.get();
        deps.global = f.global.get();
        deps.controller = f.controller.get();
    }

    static ControllerFixtureOptions fakeClockOptions() {
        ControllerFixtureOptions o;
        o.fakeClock = true;
        return o;
    }

    BootSequence &make() {
        boot = std::make_unique<BootSequence>(deps);
        return *boot;
    }

    // A hook that notes its name and ends at once.
    std::function<QCoro::Task<>()> noting(const QString &name) {
        return [this, name]() -> QCoro::Task<> {
            calls.push_back(name);
            co_return;
        };
    }

    ControllerFixture f;
    BootSequence::Deps deps;
    std::unique_ptr<BootSequence> boot;
    QStringList calls;
};

TEST(BootDuties, StartUpRecordsComeBeforeTheDecisionAndTheCrashPassIsNotAwaited) {
    struct Case {
        bool autoStart;
        QStringList expected;
    };
    const QList<Case> cases{
        {false, {u"first open"_s, u"new install"_s, u"crash markers"_s, u"daily active"_s, u"guest mode"_s}},
        {true, {u"first open"_s, u"new install"_s, u"crash markers"_s, u"guest mode"_s}},
    };
    for (const Case &c : cases) {
        Duties d;
        Completer<std::monostate> markersDone;  // the long pass never ends in this test
        d.deps.autoStart = c.autoStart;
        d.deps.trackFirstOpen = d.noting(u"first open"_s);
        d.deps.trackNewInstall = d.noting(u"new install"_s);
        d.deps.trackDailyActive = d.noting(u"daily active"_s);
        d.deps.reportCrashMarkers = [&d, markersDone]() -> QCoro::Task<> {
            d.calls.push_back(u"crash markers"_s);
            co_await markersDone;
        };
        d.deps.account.isLoggedIn = [] { return false; };
        d.deps.account.fetchGuestMode = [&d]() -> QCoro::Task<bool> {
            d.calls.push_back(u"guest mode"_s);
            co_return false;
        };
        BootSequence &boot = d.make();
        boot.start();
        auto deciding = boot.bootDecision();
        ASSERT_TRUE(d.f.drive([&] { return deciding.isReady(); })) << "auto-start " << c.autoStart;
        EXPECT_EQ(d.calls, c.expected) << "auto-start " << c.autoStart;
        EXPECT_EQ(boot.view(), BootSequence::HomeView::Login);
        markersDone.complete({});
    }
}

TEST(BootDuties, ReportHookAndVersionAreInPlaceOnceTheViewExists) {
    struct Case {
        std::function<QString()> readVersion;
        std::optional<QString> version;
    };
    // A version that cannot be read stays absent and only goes to the log.
    const QList<Case> cases{
        {[] { return u"1.4.0"_s; }, u"1.4.0"_s},
        {[]() -> QString { throw std::runtime_error("no package information"); }, std::nullopt},
    };
    for (const Case &c : cases) {
        Duties d;
        std::function<void(const GwError &)> hook;
        QList<GwError> recorded;
        int handlerInstalls = 0;
        d.deps.installCrashHandlers = [&] { ++handlerInstalls; };
        d.deps.setUnreachableHook = [&](std::function<void(const GwError &)> h) { hook = std::move(h); };
        d.deps.recordGatewayFailure = [&](GwError e) -> QCoro::Task<> {
            recorded.push_back(std::move(e));
            co_return;
        };
        d.deps.readAppVersion = c.readVersion;
        BootSequence &boot = d.make();
        EXPECT_EQ(boot.appVersion(), std::nullopt);
        boot.start();
        drainEvents();
        EXPECT_EQ(boot.appVersion(), c.version);
        EXPECT_EQ(d.f.logged(u"read app version failed: "_s), !c.version);
        EXPECT_EQ(handlerInstalls, 1);
        ASSERT_TRUE(hook);
        GwError unreachable;
        unreachable.kind = GwError::Kind::unreachable;
        unreachable.message = u"every endpoint failed"_s;
        hook(unreachable);
        ASSERT_TRUE(d.f.drive([&] { return !recorded.isEmpty(); }));
        EXPECT_EQ(recorded.first().message, u"every endpoint failed"_s);
    }
}

TEST(BootDuties, AutoRunTurnedOffMakesAStartUnderWayStale) {
    Duties d;
    auto settings = d.f.c().config.appSettingProvider.value();
    settings.autoRun = true;
    d.f.c().config.appSettingProvider.set(settings);
    drainEvents();
    BootSequence &boot = d.make();
    boot.start();
    SafeStartControllerExt::noteAutoConnectIntent(d.f.ctl(), u"boot"_s);
    const int before = d.f.ctl().startGate.epoch();

    settings.autoRun = false;
    d.f.c().config.appSettingProvider.set(settings);
    drainEvents();
    EXPECT_EQ(d.f.ctl().startGate.epoch(), before + 1);
    EXPECT_FALSE(SafeStartControllerExt::hasPendingAutoConnect(d.f.ctl()));
    EXPECT_TRUE(d.f.logged(u"autoRun turned off by user"_s));

    // Turning it back on starts nothing new and invalidates nothing.
    settings.autoRun = true;
    d.f.c().config.appSettingProvider.set(settings);
    drainEvents();
    EXPECT_EQ(d.f.ctl().startGate.epoch(), before + 1);
}

// The profile auto-update and the report flush: the first pass after its
// delay, the next one a full interval after that pass ENDED (a slow pass
// pushes the schedule back instead of piling passes up).
TEST(BootDuties, PeriodicWorkRearmsOnlyAfterItsPassHasEnded) {
    struct Case {
        const char *name;
        std::chrono::milliseconds first;
        std::chrono::milliseconds next;
        std::function<QCoro::Task<>()> BootSequence::Deps::*slot;
        std::function<void(BootSequence &)> arm;
    };
    const QList<Case> cases{
        {"profile auto-update", 1'200s, 1'200s, &BootSequence::Deps::autoUpdateProfiles,
         [](BootSequence &b) { b._autoUpdateProfilesTask(); }},
        {"report flush", 30s, 300s, &BootSequence::Deps::flushClientReports, [](BootSequence &) {}},
    };
    for (const Case &c : cases) {
        Duties d;
        int passes = 0;
        auto gate = std::make_shared<Completer<std::monostate>>();
        d.deps.*c.slot = [&passes, &gate]() -> QCoro::Task<> {
            ++passes;
            auto held = gate;
            co_await *held;
        };
        BootSequence &boot = d.make();
        boot.start();  // arms the report flush
        c.arm(boot);
        auto &clock = *d.f.clock;
        clock.advance(c.first - 1ms);
        drainEvents();
        EXPECT_EQ(passes, 0) << c.name;
        clock.advance(1ms);
        drainEvents();
        EXPECT_EQ(passes, 1) << c.name;
        // While the pass runs, no second one starts, however long it takes.
        clock.advance(c.next * 3);
        drainEvents();
        EXPECT_EQ(passes, 1) << c.name;
        auto finished = std::exchange(gate, std::make_shared<Completer<std::monostate>>());
        finished->complete({});
        drainEvents();
        clock.advance(c.next - 1ms);
        drainEvents();
        EXPECT_EQ(passes, 1) << c.name;
        clock.advance(1ms);
        drainEvents();
        EXPECT_EQ(passes, 2) << c.name;
        // Removing the view ends the schedule.
        boot.stop();
        gate->complete({});
        clock.advance(c.next * 2);
        drainEvents();
        EXPECT_EQ(passes, 2) << c.name;
    }
}

TEST(BootDuties, NetworkTypeFollowsTheConnectivityKinds) {
    using K = ConnectivityKind;
    struct Step {
        QList<K> kinds;
        QString type;
    };
    // A VPN alone or no network says nothing about the medium: the last known stays.
    const QList<Step> steps{
        {{}, u"unknown"_s},         {{K::wifi}, u"wifi"_s},
        {{K::vpn}, u"wifi"_s},      {{K::ethernet, K::wifi}, u"ethernet"_s},
        {{K::none}, u"ethernet"_s}, {{K::mobile, K::vpn}, u"cellular"_s},
    };
    Duties d;
    BootSequence &boot = d.make();
    boot.start();
    for (const Step &s : steps) {
        if (!s.kinds.isEmpty()) boot.onConnectivityChanged(s.kinds);
        drainEvents();
        EXPECT_EQ(boot.networkType(), s.type) << s.kinds.size();
    }
}

}  // namespace
