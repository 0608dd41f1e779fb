// The settings and tools lists as the home page shows them, over a real
// controller: rows that follow developer mode, the language row's dialog
// (a dismissal keeps the language, a choice stores it and relabels the list),
// the More block of the narrow layout, and their pictures.

#include "settings_rig.h"
#include "widgets/theme.h"

#include <QTest>

#include "support/quick_view.h"
#include "dashboard/pictures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(SettingsView, DeveloperModeAddsItsRowAtOnce) {
    SettingsRig s;
    ASSERT_NE(s.anywhere(u"settingsRow_about"_s), nullptr);
    EXPECT_EQ(s.anywhere(u"settingsRow_developer"_s), nullptr);
    // No session in the rig: no Devices row. No loopback tool on this system.
    EXPECT_EQ(s.anywhere(u"settingsRow_devices"_s), nullptr);
    EXPECT_EQ(s.anywhere(u"settingsRow_loopback"_s), nullptr);
    // Wide: no More block.
    EXPECT_EQ(s.anywhere(u"moreSection"_s), nullptr);

    s.f.c().config.appSettingProvider.update([](AppSettingProps p) {
        p.developerMode = true;
        return p;
    });
    ASSERT_TRUE(s.wait([&] { return s.anywhere(u"settingsRow_developer"_s) != nullptr; }));
    QQuickItem *developer = s.anywhere(u"settingsRow_developer"_s);
    QQuickItem *about = s.anywhere(u"settingsRow_about"_s);
    EXPECT_TRUE(s.wait([&] { return developer->mapToScene({}).y() < about->mapToScene({}).y(); }));
}

TEST(SettingsView, DismissingTheLanguageDialogKeepsTheLanguageAndAChoiceStoresIt) {
    SettingsRig s;
    s.setLocale(u"ja"_s);
    QQuickItem *row = s.anywhere(u"settingsRow_language"_s);
    ASSERT_NE(row, nullptr);
    const auto subtitleIs = [&](const QString &text) {
        return s.wait([&] { return row->property("subtitle").toString() == text; });
    };
    EXPECT_TRUE(subtitleIs(u"日本語"_s));

    // Escape, then a press on the barrier: both dismiss.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "escape" : "barrier");
        s.click(row);
        ASSERT_TRUE(s.wait([&] { return s.anywhere(u"option_3"_s) != nullptr; }));
        if (escape) QTest::keyClick(&s.view, Qt::Key_Escape);
        else QTest::mouseClick(&s.view, Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_TRUE(s.wait([&] { return s.anywhere(u"option_3"_s) == nullptr; }));
        s.arrive();
        EXPECT_EQ(s.locale(), u"ja"_s);
    }

    // The current choice's radio pressed again closes with nothing as well.
    s.click(row);
    ASSERT_TRUE(s.wait([&] { return s.anywhere(u"option_3"_s) != nullptr; }));
    QQuickItem *radio = pelko::testing::quick::findItem(s.anywhere(u"option_3"_s), u"listItemRadio"_s);
    ASSERT_NE(radio, nullptr);
    s.click(radio);
    ASSERT_TRUE(s.wait([&] { return s.anywhere(u"option_3"_s) == nullptr; }));
    EXPECT_EQ(s.locale(), u"ja"_s);

    // Persian, then following the system.
    for (const auto &[option, stored, subtitle] :
         {std::tuple{u"option_2"_s, std::optional<QString>(u"fa"_s), u"فارسی"_s},
          std::tuple{u"option_0"_s, std::optional<QString>(), u"Follow system"_s}}) {
        s.click(row);
        QQuickItem *item = nullptr;
        ASSERT_TRUE(s.wait([&] { return (item = s.anywhere(option)) != nullptr; }));
        s.click(item);
        ASSERT_TRUE(s.wait([&] { return s.anywhere(option) == nullptr; }));
        EXPECT_EQ(s.locale(), stored);
        EXPECT_TRUE(subtitleIs(subtitle)) << row->property("subtitle").toString().toStdString();
    }
}

TEST(SettingsView, TheToolsListInTheNarrowLayoutHasTheMoreBlock) {
    SettingsRig s(PageLabel::tools, {480, 760});
    ASSERT_NE(s.anywhere(u"moreSection"_s), nullptr);
    for (const char *page : {"connections", "share", "settings"})
        EXPECT_NE(s.anywhere(u"moreRow_"_s + QString::fromLatin1(page)), nullptr) << page;
    EXPECT_EQ(s.anywhere(u"moreRow_logs"_s), nullptr);
    EXPECT_NE(s.anywhere(u"settingsRow_backupAndRestore"_s), nullptr);
    EXPECT_EQ(s.anywhere(u"settingsRow_runtimeLog"_s), nullptr);
    EXPECT_EQ(s.anywhere(u"settingsRow_language"_s)->property("subtitle").toString(), u"Default"_s);

    s.f.c().config.appSettingProvider.update([](AppSettingProps p) {
        p.openLogs = true;
        return p;
    });
    ASSERT_TRUE(s.wait([&] { return s.anywhere(u"moreRow_logs"_s) != nullptr; }));

    // A More row opens its page over the list (once the rows are laid out anew).
    s.arrive();
    s.click(s.anywhere(u"moreRow_settings"_s));
    QQuickItem *route = s.find(u"homeRoute"_s);
    ASSERT_NE(route, nullptr);
    ASSERT_TRUE(s.wait([&] { return route->property("depth").toInt() == 2; }));
    auto *top = route->property("currentItem").value<QQuickItem *>();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->objectName(), u"settingsView"_s);
}

TEST(SettingsView, PicturesOfBothLists) {
    PELKO_PICTURES_ONLY();
    for (const bool dark : {false, true}) {
        {
            SettingsRig s;
            s.useBrightness(dark);
            dashboard_pictures::check(s.view, u"settings"_s);
        }
        {
            SettingsRig s(PageLabel::tools, {480, 760});
            s.useBrightness(dark);
            dashboard_pictures::check(s.view, u"tools_narrow"_s);
        }
    }
}

TEST(SettingsView, PicturesInPersianAndAtTheLargestTextScale) {
    PELKO_PICTURES_ONLY();
    {
        dashboard_pictures::Language persian(u"fa"_s);
        SettingsRig s;
        s.useBrightness(false);
        dashboard_pictures::check(s.view, u"settings_fa"_s);
    }
    SettingsRig s;
    s.useBrightness(false);
    s.useTextScale(1.4);
    dashboard_pictures::check(s.view, u"settings_scale140"_s);
}
