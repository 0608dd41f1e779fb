// The live update of the engine settings against the stand-in engine: TUN
// requested on or off, with the helper service running, refusing its
// installation or installed now, while the proxy runs or not; a burst of
// changes sends one update; the mode change and its transaction.

#include "controller/common_controller_ext.h"
#include "controller/proxies_controller_ext.h"
#include "controller/safe_start_controller_ext.h"
#include "controller/setup_controller_ext.h"
#include "controller_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Brings a fixture to the state each test here starts from: profile 1 stored, the engine started,
// the profile applied to it. The applied profile matters because the tests compare later engine
// traffic against it. An ASSERT leaves only this helper, so after a failure the calling test is
// marked failed but still runs on.
void prepareUpdate(ControllerFixture &f) {
    f.addProfile(1, standardProfile());
    ASSERT_TRUE(f.startEngine());
    const ProfileApplyResult r = f.run(SafeStartControllerExt::applyProfileChecked(f.ctl()));
    ASSERT_TRUE(r.ok) << r.toString().toStdString();
}

// The settings of every updateConfig the engine received.
QList<Json> updates(const ControllerFixture &f) {
    QList<Json> out;
    // The trace line is JSON whose "data" member holds the request as a string, so the payload
    // needs a second parse before its fields can be read.
    for (const Json &line : f.traced(u"updateConfig"_s)) out.push_back(Json::parse(line["data"].get<std::string>()));
    return out;
}

// Changes only what the user asks for. The TUN state in force lives in realTunEnableProvider,
// which the update under test has to bring into line, and nothing here calls updateConfig.
void requestTun(ControllerFixture &f, bool enable) {
    f.c().config.patchClashConfigProvider.update([enable](ClashConfig p) {
        p.tun.enable = enable;
        return p;
    });
}

TEST(UpdateConfig, TunRequestsTable) {
    // One starting state and the outcome expected from it. `requested` is the wish in the
    // settings, `realBefore` and `realAfter` the state in force around the update; they differ
    // when the helper cannot be had, as in the first row, where TUN is requested yet stays off.
    struct Row {
        const char *name;
        bool requested;
        bool realBefore;
        bool started;
        ServiceQuery service;
        bool installSucceeds;
        bool realAfter;
        std::optional<bool> sentTun;  // none: no updateConfig, the engine was restarted
        int installs;
    };
    const ServiceQuery none{false, false}, running{true, true};
    // Two rows expect a restart instead of an update: the helper was installed just now, or TUN
    // goes off while the proxy runs. Turning TUN off while stopped needs no restart, so a plain
    // update carrying false is enough. A refused install also sends false, not the requested true.
    const QList<Row> rows{
        {.name = "TUN on, helper install refused",
         .requested = true,
         .realBefore = false,
         .started = false,
         .service = none,
         .installSucceeds = false,
         .realAfter = false,
         .sentTun = false,
         .installs = 1},
        {.name = "TUN on, helper already running",
         .requested = true,
         .realBefore = false,
         .started = false,
         .service = running,
         .installSucceeds = false,
         .realAfter = true,
         .sentTun = true,
         .installs = 0},
        {.name = "TUN on, helper installed now",
         .requested = true,
         .realBefore = false,
         .started = false,
         .service = none,
         .installSucceeds = true,
         .realAfter = true,
         .sentTun = std::nullopt,
         .installs = 1},
        {.name = "TUN off while started",
         .requested = false,
         .realBefore = true,
         .started = true,
         .service = running,
         .installSucceeds = false,
         .realAfter = false,
         .sentTun = std::nullopt,
         .installs = 0},
        {.name = "TUN off while stopped",
         .requested = false,
         .realBefore = true,
         .started = false,
         .service = running,
         .installSucceeds = false,
         .realAfter = false,
         .sentTun = false,
         .installs = 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture for each row keeps traces, install counts and provider values from leaking
        // into the next one.
        ControllerFixture f;
        prepareUpdate(f);
        f.serviceControl.state = row.service;
        // The fixture is expected to refuse installs by default; clearing the error is what lets
        // this row's install go through.
        if (row.installSucceeds) f.serviceControl.installError.reset();
        // Set after prepareUpdate, so that starting the engine and applying the profile come
        // before the row's own state is put in place.
        f.c().app.realTunEnableProvider.set(row.realBefore);
        // Having a run time at all marks the proxy as started; the figure itself is not checked.
        if (row.started) f.c().app.runTimeProvider.set(1000);
        // Applying the profile in prepareUpdate may already have traced a setupConfig, so the
        // restart is proved by growth over this count, not by a total.
        const int setupsBefore = int(f.traced(u"setupConfig"_s).size());
        requestTun(f, row.requested);

        f.run(SetupControllerExt::updateConfig(f.ctl()));
        EXPECT_EQ(f.c().app.realTunEnableProvider.value(), row.realAfter);
        EXPECT_EQ(f.serviceControl.installs, row.installs);
        const QList<Json> sent = updates(f);
        // Tests whether a value is present, not what it is: a row with sentTun = false enters this
        // branch and expects one update that carries false.
        if (row.sentTun) {
            // Must be an ASSERT, as first() on an empty list is not allowed. The trace covers the
            // whole life of the fixture, so this also shows that prepareUpdate sent no update.
            ASSERT_EQ(sent.size(), 1);
            EXPECT_EQ(sent.first()["tun"]["enable"].get<bool>(), *row.sentTun);
        } else {
            EXPECT_TRUE(sent.isEmpty());
            EXPECT_TRUE(f.logged(u"updateConfig: authorized-restart path, config applied by restartCore"_s));
            // The restart connected a new engine and applied the profile to it.
            EXPECT_EQ(f.c().app.coreStatusProvider.value(), CoreStatus::connected);
            EXPECT_GT(f.traced(u"setupConfig"_s).size(), setupsBefore);
            EXPECT_FALSE(f.groups().isEmpty());
        }
    }
}

TEST(UpdateConfig, ABurstOfChangesSendsOneUpdateWithTheLastValues) {
    ControllerFixtureOptions options;
    options.fakeClock = true;  // the debounce window
    ControllerFixture f(options);
    prepareUpdate(f);
    // Five changes, each followed by its own debounced call, ending on global. With the clock held
    // still between them, they all fall inside one window.
    for (Mode m : {Mode::global, Mode::direct, Mode::global, Mode::direct, Mode::global}) {
        f.c().config.patchClashConfigProvider.update([m](ClashConfig p) {
            p.mode = m;
            return p;
        });
        SetupControllerExt::updateConfigDebounce(f.ctl());
    }
    ASSERT_TRUE(f.drive([&] { return !updates(f).isEmpty(); }));
    // Well past the window: a second update would have gone out by now, and
    // the engine traces a request before it answers it.
    f.clock->advance(10 * Debouncer::defaultDuration);
    // Lets work queued by the advanced clock run first; otherwise the pending count could be zero
    // merely because a second request had not been issued yet.
    drainEvents();
    ASSERT_TRUE(spinUntil([&] { return f.service->pendingCount() == 0; }));
    const QList<Json> sent = updates(f);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first()["mode"], "global");
}

TEST(UpdateConfig, ModeChangeFocusesGlobalSyncsItAndDropsConnections) {
    ControllerFixture f;
    prepareUpdate(f);
    // B is picked in Main so that the GLOBAL group has a selection to take over; the check on
    // engineSelection below expects this same B.
    ASSERT_TRUE(f.run(ProxiesControllerExt::changeProxy(f.ctl(), u"Main"_s, u"B"_s)));
    f.run(ProxiesControllerExt::updateGroups(f.ctl()));
    // Earlier steps may have closed connections too, so the mode change is judged by an increase
    // over this count.
    const int resetsBefore = int(f.traced(u"closeConnections"_s).size());

    f.c().config.patchClashConfigProvider.update([](ClashConfig p) {
        p.mode = Mode::global;
        return p;
    });
    const GlobalSyncResult r = f.run(SetupControllerExt::applyModeChange(f.ctl(), Mode::global));
    EXPECT_EQ(r.status, GlobalSyncStatus::synced) << r.toString().toStdString();
    EXPECT_EQ(f.profile(1)->currentGroupName, kGlobalGroupName);
    EXPECT_EQ(f.engineSelection(kGlobalGroupName), u"B"_s);
    // Polled, because the request may reach the trace after applyModeChange has already returned
    // its result.
    EXPECT_TRUE(spinUntil([&] { return f.traced(u"closeConnections"_s).size() > resetsBefore; }));

    // Another mode only drops the connections.
    const GlobalSyncResult rule = f.run(SetupControllerExt::applyModeChange(f.ctl(), Mode::rule));
    EXPECT_EQ(rule.status, GlobalSyncStatus::skippedNotGlobalMode);
    // Rule and global alternate, while direct leads to rule, so stepping on from either of those
    // two does not arrive at direct.
    EXPECT_EQ(CommonControllerExt::nextMode(Mode::direct), Mode::rule);
    EXPECT_EQ(CommonControllerExt::nextMode(Mode::rule), Mode::global);
    EXPECT_EQ(CommonControllerExt::nextMode(Mode::global), Mode::rule);
}

}  // namespace
