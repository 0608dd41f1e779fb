// The application page opened from the settings list: each switch stores
// its own field and nothing else, and the switches whose effect is immediate
// take it at once: the engine's log stream and the Logs entry, run at login
// after the last of quick changes.

#include "settings_rig.h"

#include "dashboard/pictures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Drives the application settings page through SettingsRig: each test opens the page from the
// settings list, clicks rows, and waits for the stored AppSettingProps or an outside effect to
// follow. The effects looked at are the traced engine log calls, the Logs page entry and the
// run-at-login entry. Storing a switch needs only the default rig; the log test passes these
// options because it starts the engine as well.
ControllerFixtureOptions withCoreManager() {
    ControllerFixtureOptions options;
    options.coreManager = true;
    return options;
}

}  // namespace

TEST(ApplicationSettingView, EachSwitchStoresItsOwnFieldOnly) {
    SettingsRig s;
    ASSERT_NE(s.openRow(u"application"_s, u"applicationSettingView"_s), nullptr);
    struct Case {
        const char *row;
        // A pointer to member lets one loop read and flip a different field for each row.
        bool AppSettingProps::*field;
    };
    // Row names and field names do not always match: "logcat" drives openLogs, for example, and
    // "autoCloseConnections" drives closeConnections.
    const Case cases[] = {
        {"minimizeOnExit", &AppSettingProps::minimizeOnExit},
        {"autoLaunch", &AppSettingProps::autoLaunch},
        {"silentLaunch", &AppSettingProps::silentLaunch},
        {"autoRun", &AppSettingProps::autoRun},
        {"smartSwitch", &AppSettingProps::smartSwitchNode},
        {"logcat", &AppSettingProps::openLogs},
        {"autoCloseConnections", &AppSettingProps::closeConnections},
        {"onlyStatisticsProxy", &AppSettingProps::onlyStatisticsProxy},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        QQuickItem *row = s.anywhere(u"applicationRow_"_s + QString::fromLatin1(c.row));
        ASSERT_NE(row, nullptr);
        QQuickItem *toggle = pelko::testing::quick::findItem(row, u"listItemSwitch"_s);
        ASSERT_NE(toggle, nullptr);
        // Taken anew for each row, because the flips of earlier rows stay in the store.
        const AppSettingProps before = s.f.c().config.appSettingProvider.value();
        EXPECT_EQ(toggle->property("value").toBool(), before.*c.field);
        AppSettingProps expected = before;
        expected.*c.field = !(before.*c.field);
        s.click(row);
        // Comparing the whole struct, with a single field flipped, also catches a switch that
        // changes a neighbour's field.
        ASSERT_TRUE(s.wait([&] { return s.f.c().config.appSettingProvider.value() == expected; }));
        EXPECT_TRUE(s.wait([&] { return toggle->property("value").toBool() == expected.*c.field; }));
    }
}

TEST(ApplicationSettingView, LogcatStartsAndStopsTheEnginesLogStreamAndTheLogsEntry) {
    SettingsRig s(PageLabel::settings, {760, 760}, withCoreManager());
    ASSERT_TRUE(s.f.startEngine());
    ASSERT_NE(s.openRow(u"application"_s, u"applicationSettingView"_s), nullptr);
    QQuickItem *row = s.anywhere(u"applicationRow_logcat"_s);
    ASSERT_NE(row, nullptr);
    // Counted after the engine has started, so calls traced before the clicks do not matter and
    // only the increase is checked.
    const qsizetype starts = s.f.traced(u"startLog"_s).size();
    const qsizetype stops = s.f.traced(u"stopLog"_s).size();
    EXPECT_EQ(s.find(u"page_logs"_s), nullptr);

    s.click(row);
    EXPECT_TRUE(s.wait([&] { return s.f.traced(u"startLog"_s).size() == starts + 1; }));
    EXPECT_TRUE(s.wait([&] { return s.find(u"page_logs"_s) != nullptr; }));

    s.click(row);
    EXPECT_TRUE(s.wait([&] { return s.f.traced(u"stopLog"_s).size() == stops + 1; }));
    EXPECT_TRUE(s.wait([&] { return s.find(u"page_logs"_s) == nullptr; }));
    // Switching off must not have started the stream a second time.
    EXPECT_EQ(s.f.traced(u"startLog"_s).size(), starts + 1);
}

TEST(ApplicationSettingView, AutoLaunchWritesTheRunAtLoginEntryForTheLastOfQuickChanges) {
    SettingsRig s;
    s.shell.shell->attach(s.f.ctl(), [](const QList<ConnectivityKind> &) {});
    ASSERT_NE(s.openRow(u"application"_s, u"applicationSettingView"_s), nullptr);
    QQuickItem *row = s.anywhere(u"applicationRow_autoLaunch"_s);
    ASSERT_NE(row, nullptr);
    // The entry has to start out absent, since the two clicks below are meant to end where they
    // began.
    ASSERT_FALSE(s.shell.autoLaunch.readEnabled());

    // On and off again within the debounce: nothing is written.
    s.click(row);
    s.click(row);
    // The setting follows both clicks without waiting; only the run-at-login entry is debounced.
    EXPECT_FALSE(s.f.c().config.appSettingProvider.value().autoLaunch);
    // The condition is never true, so this spends the full 1200 ms and lets the debounce run out
    // before the entry is checked.
    s.wait([] { return false; }, 1200);
    EXPECT_FALSE(s.shell.autoLaunch.readEnabled());

    // On: the entry is there once the debounce has passed, not at once.
    s.click(row);
    EXPECT_FALSE(s.shell.autoLaunch.readEnabled());
    EXPECT_TRUE(s.wait([&] { return s.shell.autoLaunch.readEnabled(); }));
    s.click(row);
    EXPECT_TRUE(s.wait([&] { return !s.shell.autoLaunch.readEnabled(); }));
    // The shell lets go of its hotkeys before the rig goes.
    s.shell.shell->detach();
    // Hotkey work can still be pending after detach(), so the test waits for the count to reach
    // zero while the rig is alive.
    EXPECT_TRUE(s.wait([&] { return s.shell.hotkeyService->pending == 0; }));
}

TEST(ApplicationSettingView, Pictures) {
    PELKO_PICTURES_ONLY();
    for (const bool dark : {false, true}) {
        // A new rig for each theme, so the brightness is set before the page is opened.
        SettingsRig s;
        s.useBrightness(dark);
        ASSERT_NE(s.openRow(u"application"_s, u"applicationSettingView"_s), nullptr);
        dashboard_pictures::check(s.view, u"application"_s);
    }
    {
        // Declared before the rig and so destroyed after it: the language holds for the page's
        // whole life and ends with this block, ahead of the scaled picture below.
        dashboard_pictures::Language persian(u"fa"_s);
        SettingsRig s;
        s.useBrightness(false);
        ASSERT_NE(s.openRow(u"application"_s, u"applicationSettingView"_s), nullptr);
        dashboard_pictures::check(s.view, u"application_fa"_s);
    }
    SettingsRig s;
    s.useBrightness(false);
    s.useTextScale(1.4);
    ASSERT_NE(s.openRow(u"application"_s, u"applicationSettingView"_s), nullptr);
    dashboard_pictures::check(s.view, u"application_scale140"_s);
}
