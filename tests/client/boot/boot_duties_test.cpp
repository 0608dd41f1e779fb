// The root view's own duties around the boot, over a real controller and
// store in a temporary home and a fake clock: the start-up records before the
// decision, the client-report hook, the version read and the first report
// flush, auto-run switched off during a start, the network type the
// heartbeat reports, and the client's own starts reaching the engine.

#include "application/boot/boot_sequence.h"
#include "boot_fakes.h"
#include "common/completer.h"
#include "controller/app_controller.h"
#include "controller/attach_controller_ext.h"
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
    Duties() : f(fakeClockOptions()) {}

    static ControllerFixtureOptions fakeClockOptions() {
        ControllerFixtureOptions o;
        o.fakeClock = true;
        return o;
    }

    BootSequence &make() {
        boot = std::make_unique<BootSequence>(*f.controller, fakes.roles(), deps);
        return *boot;
    }

    ControllerFixture f;
    BootSequence::Deps deps;
    FakeBootRoles fakes;
    std::unique_ptr<BootSequence> boot;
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
        FakeBootRecords &records = d.fakes.records;
        // The long pass never ends in this test.
        records.holdCrashMarkers = std::make_shared<Completer<std::monostate>>();
        d.deps.autoStart = c.autoStart;
        FakeBootAccount &account = d.fakes.account;
        account.loggedIn = false;
        account.guestMode = false;
        account.onGuestModeAsked = [&records] { records.calls.push_back(u"guest mode"_s); };
        BootSequence &boot = d.make();
        boot.start();
        auto deciding = boot.bootDecision();
        ASSERT_TRUE(d.f.drive([&] { return deciding.isReady(); })) << "auto-start " << c.autoStart;
        EXPECT_EQ(records.calls, c.expected) << "auto-start " << c.autoStart;
        EXPECT_EQ(boot.view(), BootSequence::HomeView::Login);
        records.holdCrashMarkers->complete({});
    }
}

TEST(BootDuties, ReportHookVersionAndFirstFlushAreInPlaceOnceTheViewExists) {
    struct Case {
        Result<QString> readVersion;
        std::optional<QString> version;
    };
    // A version that cannot be read stays absent and only goes to the log.
    const QList<Case> cases{
        {Result<QString>::success(u"1.4.0"_s), u"1.4.0"_s},
        {Result<QString>::error(u"no package information"_s), std::nullopt},
    };
    for (const Case &c : cases) {
        Duties d;
        FakeBootRecords &records = d.fakes.records;
        records.version = c.readVersion;
        BootSequence &boot = d.make();
        EXPECT_EQ(boot.appVersion(), std::nullopt);
        boot.start();
        drainEvents();
        EXPECT_EQ(boot.appVersion(), c.version);
        EXPECT_EQ(d.f.logged(u"read app version failed: no package information"_s), !c.version);
        EXPECT_EQ(records.crashHandlerInstalls, 1);
        ASSERT_TRUE(records.unreachableHook);
        GwError unreachable;
        unreachable.kind = GwError::Kind::unreachable;
        unreachable.message = u"every endpoint failed"_s;
        records.unreachableHook(unreachable);
        ASSERT_TRUE(d.f.drive([&] { return !records.gatewayFailures.isEmpty(); }));
        EXPECT_EQ(records.gatewayFailures.first().message, u"every endpoint failed"_s);
        // The first flush of the client reports comes 30 s after the view.
        d.f.clock->advance(30s);
        drainEvents();
        EXPECT_EQ(records.flush.passes, 1);
        // Removing the view takes the hook back.
        boot.stop();
        EXPECT_FALSE(records.unreachableHook);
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
    const int before = d.f.shared.startGate.epoch();

    settings.autoRun = false;
    d.f.c().config.appSettingProvider.set(settings);
    drainEvents();
    EXPECT_EQ(d.f.shared.startGate.epoch(), before + 1);
    EXPECT_FALSE(SafeStartControllerExt::hasPendingAutoConnect(d.f.ctl()));
    EXPECT_TRUE(d.f.logged(u"autoRun turned off by user"_s));

    // Turning it back on starts nothing new and invalidates nothing.
    settings.autoRun = true;
    d.f.c().config.appSettingProvider.set(settings);
    drainEvents();
    EXPECT_EQ(d.f.shared.startGate.epoch(), before + 1);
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

// The starts the client makes by itself, over a controller made as the
// program makes it (no start of its own handed in): each brings the proxy up
// on the stand-in engine.
TEST(BootDuties, TheClientsOwnStartsStartTheProxy) {
    struct Case {
        const char *name;
        const char *trigger;
        std::function<void(ControllerFixture &, BootSequence &)> ask;
    };
    const QList<Case> cases{
        {"auto-run at start-up", "boot",
         [](ControllerFixture &f, BootSequence &) { f.run(InitControllerExt::_initStatus(f.ctl())); }},
        {"a network that comes back", "network",
         [](ControllerFixture &f, BootSequence &boot) {
             SafeStartControllerExt::noteAutoConnectIntent(f.ctl(), u"boot: no network"_s);
             boot.onConnectivityChanged({ConnectivityKind::wifi});
         }},
        {"a profile that lands", "auto-run-pending",
         [](ControllerFixture &f, BootSequence &) {
             SafeStartControllerExt::noteAutoConnectIntent(f.ctl(), u"boot: no profile yet"_s);
             f.run(SafeStartControllerExt::consumePendingAutoConnect(f.ctl(), u"profile applied"_s));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ControllerFixture f;
        FakeBootRoles fakes;
        BootSequence boot(*f.controller, fakes.roles(), {});
        f.c().config.appSettingProvider.update([](AppSettingProps p) {
            p.autoRun = true;
            return p;
        });
        (void)f.addProfile(1, standardProfile());
        ASSERT_TRUE(f.startEngine());
        boot.start();
        c.ask(f, boot);
        EXPECT_TRUE(f.drive([&f] { return f.ctl().isStart(); }, 30s)) << f.logLines().join(u'\n').toStdString();
        EXPECT_TRUE(f.logged(u"trigger="_s + QLatin1StringView(c.trigger))) << f.logLines().join(u'\n').toStdString();
        boot.stop();
    }
}

}  // namespace
