/*
 * Drives the hint, secondary control and traffic bar models directly, without a QML view. State
 * goes in through the container's providers or the cells of HintsWorld. What comes out is read
 * from the models' getters, from signal spies and from the lists in which the fake ports record
 * their calls. Preference writes run as coroutines, so a test drains the container before it looks
 * at the store, while hiding a banner is checked before the drain because it must not wait. Spies
 * are attached only once the starting state is in place, so their counts cover just the changes a
 * test makes itself.
 */
#include "app/container_fixture.h"
#include "hints_fakes.h"

#include "l10n/app_localizations.h"
#include "views/dashboard/hints/traffic_bar_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const ConnectSwitchInfo kSwitch{u"JP 1"_s, u"JP 2"_s, true};

// One row gives the stored count before the ignore and the count expected after it. An empty
// `after` would demand that the key is still missing.
struct IgnoreCase {
    const char *name;
    bool enhanced;                 // which banner
    std::optional<qint64> before;  // none: the key is missing
    // Only reading fails in the fake; its write still works. If the model went on to write after a
    // failed read, the stored 1 of the last row would change and show it.
    bool storeThrows;
    std::optional<qint64> after;
};

}  // namespace

TEST(DashboardHints, IgnoreHidesAtOnceThenCountsUp) {
    const IgnoreCase cases[] = {
        {"data stuck, missing key counts from 0", false, std::nullopt, false, 1},
        {"data stuck, second ignore", false, 1, false, 2},
        {"enhanced, second ignore", true, 1, false, 2},
        {"failing store: hidden all the same, nothing counted", false, 1, true, 1},
    };
    for (const IgnoreCase &c : cases) {
        SCOPED_TRACE(c.name);
        ContainerFixture f;
        HintsWorld w;
        const QString key = c.enhanced ? DashboardHints::enhancedIgnoresKey() : DashboardHints::dataStuckIgnoresKey();
        const QString other = c.enhanced ? DashboardHints::dataStuckIgnoresKey() : DashboardHints::enhancedIgnoresKey();
        if (c.before) w.store.insert(key, *c.before);
        w.storeThrows = c.storeThrows;
        StateCell<bool> &cell = c.enhanced ? w.enhanced : w.dataStuck;
        // Set before the model and the spy exist, so the single notification counted below is the
        // hiding and not the showing.
        cell.set(true);
        DashboardHints hints(f.c(), w.cells(), w.hintPorts());
        QSignalSpy shown(&hints, c.enhanced ? &DashboardHints::enhancedVisibleChanged
                                            : &DashboardHints::dataStuckVisibleChanged);

        if (c.enhanced) hints.ignoreEnhanced();
        else hints.ignoreDataStuck();

        // Checked ahead of the drain: the banner has to go without waiting for the store to be
        // read and written.
        EXPECT_FALSE(cell.value());
        EXPECT_EQ(shown.count(), 1);
        f.drain();
        // `contains` keeps a missing key apart from a stored 0, which `value` alone would not.
        EXPECT_EQ(w.store.contains(key) ? std::optional<qint64>(w.store.value(key)) : std::nullopt, c.after);
        EXPECT_FALSE(w.store.contains(other));
        EXPECT_TRUE(w.takeovers.isEmpty());
    }
}

// One counter starts at 1 and the other is missing, so both a wrong increment and a wrongly
// created key would be noticed.
TEST(DashboardHints, ActionsHideWithoutCounting) {
    ContainerFixture f;
    HintsWorld w;
    w.store.insert(DashboardHints::dataStuckIgnoresKey(), 1);
    w.dataStuck.set(true);
    w.enhanced.set(true);
    DashboardHints hints(f.c(), w.cells(), w.hintPorts());
    QSignalSpy pageAsked(&hints, &DashboardHints::nodeSelectionRequested);

    hints.selectNode();
    EXPECT_FALSE(w.dataStuck.value());
    EXPECT_EQ(pageAsked.count(), 1);

    // TUN may be on already: it is set on again all the same.
    hints.enhancedMode();
    EXPECT_FALSE(w.enhanced.value());
    EXPECT_EQ(w.takeovers, QList<bool>{true});

    // Gives a count started by mistake the chance to reach the store; without it the two checks
    // below could pass too early.
    f.drain();
    EXPECT_EQ(w.store.value(DashboardHints::dataStuckIgnoresKey()), 1);
    EXPECT_FALSE(w.store.contains(DashboardHints::enhancedIgnoresKey()));
}

TEST(DashboardHints, SwitchBackClearsTheNoticeBeforeTheUndo) {
    ContainerFixture f;
    HintsWorld w;
    DashboardHints hints(f.c(), w.cells(), w.hintPorts());
    QSignalSpy changes(&hints, &DashboardHints::switchInfoChanged);

    w.notice.set(kSwitch);
    EXPECT_TRUE(hints.hasSwitchInfo());
    hints.switchBack();
    EXPECT_FALSE(hints.hasSwitchInfo());
    ASSERT_EQ(w.undos.size(), 1);
    EXPECT_EQ(w.undos[0].first, kSwitch);
    EXPECT_FALSE(w.undos[0].second);  // the notice was gone when the undo ran
    // One change for the notice being set and one for its clearing; the undo itself adds none.
    EXPECT_EQ(changes.count(), 2);

    // Nothing shown: nothing to undo.
    hints.switchBack();
    EXPECT_EQ(w.undos.size(), 1);

    // Without an installed undo it only dismisses.
    DashboardHints::Ports ports = w.hintPorts();
    // An empty port must be skipped, not called. The second model works on the same notice cell as
    // `hints`, so the dismissal is read from the shared world.
    ports.undoSwitch = nullptr;
    DashboardHints bare(f.c(), w.cells(), ports);
    w.notice.set(kSwitch);
    bare.switchBack();
    EXPECT_FALSE(w.notice.value().has_value());
}

TEST(DashboardHints, TheBannerTextFollowsTheSmartSwitchSetting) {
    ContainerFixture f;
    HintsWorld w;
    // Stored before the model is built, so the first check covers the initial read and the later
    // ones cover following the provider.
    f.c().config.appSettingProvider.update([](AppSettingProps p) {
        p.smartSwitchNode = false;
        return p;
    });
    DashboardHints hints(f.c(), w.cells(), w.hintPorts());
    QSignalSpy changed(&hints, &DashboardHints::smartSwitchNodeChanged);
    EXPECT_FALSE(hints.smartSwitchNode());

    f.c().config.appSettingProvider.update([](AppSettingProps p) {
        p.smartSwitchNode = true;
        return p;
    });
    EXPECT_TRUE(hints.smartSwitchNode());
    // Another setting changing leaves the text alone.
    f.c().config.appSettingProvider.update([](AppSettingProps p) {
        p.lockedNode = u"JP 1"_s;
        return p;
    });
    // Only the step from false to true counts. The locked node update changes the same settings
    // object, so the model has to compare the one field it shows.
    EXPECT_EQ(changed.count(), 1);
}

TEST(SecondaryControlsModel, FollowsTheStoredModeAndTunAndPassesChangesOn) {
    ContainerFixture f;
    HintsWorld w;
    // Starting from direct makes each step of the loop a real change: direct to rule, rule to
    // global, global to direct. That is where the count of 3 comes from.
    f.c().config.patchClashConfigProvider.update([](ClashConfig c) {
        c.mode = Mode::direct;
        return c;
    });
    SecondaryControlsModel model(f.c(), w.controlPorts());
    QSignalSpy modeChanged(&model, &SecondaryControlsModel::modeChanged);
    QSignalSpy tunChanged(&model, &SecondaryControlsModel::tunOnChanged);

    for (const Mode m : {Mode::rule, Mode::global, Mode::direct}) {
        f.c().config.patchClashConfigProvider.update([m](ClashConfig c) {
            c.mode = m;
            return c;
        });
        EXPECT_EQ(model.mode(), OutboundMode::of(m));
    }
    EXPECT_EQ(modeChanged.count(), 3);
    // Flips whatever the default is, so the check does not depend on it, and the mode's count must
    // stay at 3.
    f.c().config.patchClashConfigProvider.update([](ClashConfig c) {
        c.tun.enable = !c.tun.enable;
        return c;
    });
    EXPECT_EQ(tunChanged.count(), 1);
    EXPECT_EQ(modeChanged.count(), 3);

    model.changeMode(OutboundMode::Global);
    model.changeMode(OutboundMode::Rule);  // the selected one again is passed on
    model.changeMode(7);                   // names no mode
    model.setTakeoverMode(false);
    // The fake port records and does not touch the stored config. The 7 left no entry, so it was
    // dropped before the port.
    EXPECT_EQ(w.modes, (QList<Mode>{Mode::global, Mode::rule}));
    EXPECT_EQ(w.takeovers, QList<bool>{false});
}

TEST(TrafficBarModel, EachTextNotifiesOnlyWhenItsFigureChanges) {
    ContainerFixture f;
    AppCells &app = f.c().app;
    TrafficBarModel model(f.c());
    EXPECT_EQ(model.figures(), (TrafficBarFigures{u"0B/s"_s, u"0B"_s, u"0B/s"_s, u"0B"_s}));
    QSignalSpy upRate(&model, &TrafficBarModel::upRateChanged);
    QSignalSpy upTotal(&model, &TrafficBarModel::upTotalChanged);
    QSignalSpy downRate(&model, &TrafficBarModel::downRateChanged);
    QSignalSpy downTotal(&model, &TrafficBarModel::downTotalChanged);

    auto sample = [&app](qint64 up, qint64 down, qint64 totalUp, qint64 totalDown) {
        // Builds a new ring from a copy of the current one. Adding to the ring already held would
        // alter it behind the shared pointer, and the cell would see no new value.
        Ring<Traffic> ring = std::make_shared<FixedList<Traffic>>(app.trafficsProvider.value()->copyWith());
        ring->add(Traffic{up, down});
        // Grouped so that bindings see the new ring and the new totals together, not one of them
        // beside the other's old value.
        Qt::beginPropertyUpdateGroup();
        app.trafficsProvider.set(ring);
        app.totalTrafficProvider.set(Traffic{totalUp, totalDown});
        Qt::endPropertyUpdateGroup();
    };
    sample(1536, 0, 1536, 0);
    EXPECT_EQ(model.upRate(), u"1.5KB/s"_s);
    EXPECT_EQ(model.upTotal(), u"1.5KB"_s);
    // Download stayed at zero; the upload's total moved, its rate did not.
    sample(1536, 0, 3072, 0);
    // The rate reads 1.5KB/s in both samples (1536 / 1024), so it notified once; the total went
    // from 1.5KB to 3KB and notified twice.
    EXPECT_EQ(upRate.count(), 1);
    EXPECT_EQ(upTotal.count(), 2);
    EXPECT_EQ(downRate.count(), 0);
    EXPECT_EQ(downTotal.count(), 0);

    // Disconnected: an empty ring and zero totals.
    Qt::beginPropertyUpdateGroup();
    app.trafficsProvider.set(std::make_shared<FixedList<Traffic>>(30));
    app.totalTrafficProvider.set(Traffic{0, 0});
    Qt::endPropertyUpdateGroup();
    EXPECT_EQ(model.figures(), (TrafficBarFigures{u"0B/s"_s, u"0B"_s, u"0B/s"_s, u"0B"_s}));
}

// A language switch writes the figures anew, though no sample came: the
// disconnected bar read "0B/s" under Persian until the next connection. In a
// right-to-left language the figure leads its unit.
TEST(TrafficBarModel, TheFiguresFollowALanguageSwitch) {
    ContainerFixture f;
    // A total without a sample in the ring: the rates stay at zero while the upload total reads
    // 1.5KB, so both kinds of figure are checked.
    f.c().app.totalTrafficProvider.set(Traffic{1536, 0});
    TrafficBarModel model(f.c());
    QSignalSpy upRate(&model, &TrafficBarModel::upRateChanged);
    struct Case {
        const char *locale;
        TrafficBarFigures figures;
    };
    // English and Russian write these figures alike, so only entering and leaving Persian changes
    // the rate's text. Ending on English also leaves the loaded language there for the tests that
    // follow.
    const Case cases[] = {
        {"en", {u"0B/s"_s, u"1.5KB"_s, u"0B/s"_s, u"0B"_s}},
        {"fa", {u"\u200F0 B/s\u200F"_s, u"\u200F1.5 KB\u200F"_s, u"\u200F0 B/s\u200F"_s, u"\u200F0 B\u200F"_s}},
        {"ru", {u"0B/s"_s, u"1.5KB"_s, u"0B/s"_s, u"0B"_s}},
        {"en", {u"0B/s"_s, u"1.5KB"_s, u"0B/s"_s, u"0B"_s}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.locale);
        AppLocalizations::load(Locale{QString::fromLatin1(k.locale), std::nullopt, std::nullopt});
        EXPECT_EQ(model.figures(), k.figures);
    }
    EXPECT_EQ(upRate.count(), 2);  // into Persian and out of it
}
