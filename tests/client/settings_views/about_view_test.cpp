// The about page opened from the settings list: five quick taps on the header
// turn developer mode on, a slow tap starts the count again, taps
// on the brand line never count, the brand line's hidden gate opens the
// diagnostics page for the pass phrase only, and the automatic update check
// stores only its own field.

#include "settings_rig.h"

#include "dashboard/pictures.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlExpression>
#include <QStyleHints>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

bool developerMode(SettingsRig &s) { return s.f.c().config.appSettingProvider.value().developerMode; }

// A tap is counted as it is released: nothing to wait for between taps.
void tapTimes(SettingsRig &s, QQuickItem *item, int times) {
    for (int i = 0; i < times; ++i) s.click(item);
}

// The page's count of quick header taps so far.
int headerTaps(QQuickItem *page) {
    QQmlExpression count(qmlContext(page), page, u"detector.count"_s);
    const int n = count.evaluate().toInt();
    if (count.hasError()) ADD_FAILURE() << count.error().toString().toStdString();
    return n;
}

// SHA-256 of "open sesame".
const QString kGateDigest = u"41ef4bb0b23661e66301aac36066912dac037827b4ae63a7b1165a5aa93ed4eb"_s;

}  // namespace

TEST(AboutView, FiveQuickHeaderTapsTurnDeveloperModeOnAndASlowTapStartsOver) {
    SettingsRig s;
    QQuickItem *page = s.openRow(u"about"_s, u"aboutView"_s);
    ASSERT_NE(page, nullptr);
    QQuickItem *header = s.anywhere(u"aboutHeader"_s);
    QQuickItem *brand = s.anywhere(u"aboutBrandLine"_s);
    ASSERT_NE(header, nullptr);
    ASSERT_NE(brand, nullptr);
    ASSERT_FALSE(developerMode(s));
    // The brand and "Official client" with nothing between them.
    QStringList shown;
    for (const QQuickItem *child : brand->childItems()) shown.append(child->property("text").toString());
    EXPECT_TRUE(shown.contains(u"Pelko VPNOfficial client"_s)) << shown.join(u'|').toStdString();

    // The brand line belongs to another gate: its taps do not count here.
    tapTimes(s, brand, 3);
    tapTimes(s, header, 2);
    EXPECT_EQ(headerTaps(page), 2);
    EXPECT_FALSE(developerMode(s));

    // Four quick taps, then a pause past the window: the next tap is a first.
    tapTimes(s, header, 2);
    EXPECT_EQ(headerTaps(page), 4);
    EXPECT_TRUE(s.wait([&] { return headerTaps(page) == 0; }, 3000)) << "the one-second window never closed";
    tapTimes(s, header, 4);
    EXPECT_EQ(headerTaps(page), 4);
    EXPECT_FALSE(developerMode(s));

    s.click(header);
    EXPECT_TRUE(s.wait([&] { return developerMode(s); }));
}

// Seven quick taps on the brand line bring the pass-phrase prompt; a wrong
// phrase closes it and needs seven new taps, the right one opens the
// diagnostics page over the About page.
TEST(AboutView, TheBrandLinesGateOpensDiagnosticsOnlyForThePassPhrase) {
    SettingsRig s;
    ASSERT_NE(s.openRow(u"about"_s, u"aboutView"_s), nullptr);
    QQuickItem *brand = s.anywhere(u"aboutBrandLine"_s);
    ASSERT_NE(brand, nullptr);
    // The build's digest has a phrase of its own; this page's gate takes a known one.
    QQuickItem *gate = s.below(brand, u"secretTapGate"_s);
    ASSERT_NE(gate, nullptr);
    gate->setProperty("digest", kGateDigest);
    // Whether the gate holds its prompt open; a tap decides it at once.
    const auto prompting = [&] { return gate->property("model").value<QObject *>()->property("promptOpen").toBool(); };
    const auto answer = [&](const QString &entry) {
        QQuickItem *field = nullptr;
        ASSERT_TRUE(s.wait([&] { return (field = s.anywhere(u"secretPromptEntry"_s)) != nullptr; }));
        ASSERT_TRUE(s.wait([&] { return field->hasActiveFocus(); }));
        for (const QChar c : entry) QTest::keyClick(&s.view, c.toLatin1());
        QTest::keyClick(&s.view, Qt::Key_Return);
        ASSERT_TRUE(s.wait([&] { return s.anywhere(u"secretPrompt"_s) == nullptr && !prompting(); }));
    };
    // The prompt's field would blink on real time.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    QGuiApplication::styleHints()->setCursorFlashTime(0);

    tapTimes(s, brand, 6);
    EXPECT_FALSE(prompting());
    EXPECT_EQ(s.anywhere(u"secretPrompt"_s), nullptr);
    tapTimes(s, brand, 1);
    answer(u"open sesam"_s);
    // The gate turned the phrase away once the prompt closed; an opening
    // page would already be on the stack.
    EXPECT_EQ(s.find(u"systemDiagnosticsView"_s), nullptr);

    tapTimes(s, brand, 6);
    EXPECT_FALSE(prompting());
    EXPECT_EQ(s.anywhere(u"secretPrompt"_s), nullptr);
    tapTimes(s, brand, 1);
    answer(u"open sesame"_s);
    EXPECT_TRUE(s.wait([&] { return s.find(u"systemDiagnosticsView"_s) != nullptr; }));
    QGuiApplication::styleHints()->setCursorFlashTime(flash);
}

TEST(AboutView, AutoCheckUpdateStoresOnlyItsOwnField) {
    SettingsRig s;
    ASSERT_NE(s.openRow(u"about"_s, u"aboutView"_s), nullptr);
    QQuickItem *row = s.anywhere(u"aboutAutoCheckUpdate"_s);
    ASSERT_NE(row, nullptr);
    for (int i = 0; i < 2; ++i) {
        const AppSettingProps before = s.f.c().config.appSettingProvider.value();
        AppSettingProps expected = before;
        expected.autoCheckUpdate = !before.autoCheckUpdate;
        s.click(row);
        EXPECT_TRUE(s.wait([&] { return s.f.c().config.appSettingProvider.value() == expected; }));
    }
}

TEST(AboutView, Pictures) {
    PELKO_PICTURES_ONLY();
    // The start-up sets the version; a test binary has none.
    QCoreApplication::setApplicationVersion(u"1.4.2"_s);
    for (const bool dark : {false, true}) {
        SettingsRig s;
        s.useBrightness(dark);
        ASSERT_NE(s.openRow(u"about"_s, u"aboutView"_s), nullptr);
        dashboard_pictures::check(s.view, u"about"_s);
    }
    {
        dashboard_pictures::Language persian(u"fa"_s);
        SettingsRig s;
        s.useBrightness(false);
        ASSERT_NE(s.openRow(u"about"_s, u"aboutView"_s), nullptr);
        dashboard_pictures::check(s.view, u"about_fa"_s);
    }
    SettingsRig s;
    s.useBrightness(false);
    s.useTextScale(1.4);
    ASSERT_NE(s.openRow(u"about"_s, u"aboutView"_s), nullptr);
    dashboard_pictures::check(s.view, u"about_scale140"_s);
}
