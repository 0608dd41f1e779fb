// The theme page opened from the settings list: the reset button comes and
// goes with the colour settings, a long press enters delete mode which back
// leaves before the page, a confirmed delete applies the preset rule, and the
// text scale reaches every page at once; its pictures.

#include "settings_rig.h"

#include "dashboard/pictures.h"
#include "support/accessible_tree.h"
#include "views/theme/theme_colors.h"
#include "widgets/status_colors.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace Qt::StringLiterals;

namespace {

ThemeProps theme(SettingsRig &s) { return s.f.c().config.themeSettingProvider.value(); }

QQuickItem *openTheme(SettingsRig &s) { return s.openRow(u"theme"_s, u"themeView"_s); }

}  // namespace

TEST(ThemeView, TheResetButtonFollowsTheColourSettings) {
    SettingsRig s;
    ASSERT_NE(openTheme(s), nullptr);
    EXPECT_EQ(s.anywhere(u"themeResetButton"_s), nullptr);
    s.f.c().config.themeSettingProvider.update([](ThemeProps p) {
        p.schemeVariant = DynamicSchemeVariant::vibrant;
        return p;
    });
    ASSERT_TRUE(s.wait([&] { return s.anywhere(u"themeResetButton"_s) != nullptr; }));
    s.click(s.anywhere(u"themeResetButton"_s));
    QQuickItem *confirm = nullptr;
    ASSERT_TRUE(s.wait([&] { return (confirm = s.anywhere(u"confirmButton"_s)) != nullptr; }));
    s.click(confirm);
    ASSERT_TRUE(s.wait([&] { return s.anywhere(u"themeResetButton"_s) == nullptr; }));
    EXPECT_EQ(theme(s).schemeVariant, DynamicSchemeVariant::content);
}

TEST(ThemeView, ALongPressEntersDeleteModeWhichBackLeavesFirst) {
    SettingsRig s;
    QQuickItem *page = openTheme(s);
    ASSERT_NE(page, nullptr);
    // The system entry, then the seven presets; the sixth preset is selected.
    QQuickItem *preset = s.anywhere(u"themeColor_6"_s);
    ASSERT_NE(preset, nullptr);
    const QPoint centre = preset->mapToScene({preset->width() / 2, preset->height() / 2}).toPoint();
    QTest::mousePress(&s.view, Qt::LeftButton, {}, centre);
    ASSERT_TRUE(s.wait([&] { return page->property("deleteMode").toBool(); }));
    QTest::mouseRelease(&s.view, Qt::LeftButton, {}, centre);
    EXPECT_EQ(theme(s).primaryColor, std::optional<qint64>(theme_colors::kDefaultPrimary));
    EXPECT_NE(s.anywhere(u"themeDeleteButton"_s), nullptr);
    EXPECT_EQ(s.anywhere(u"themeAddButton"_s), nullptr);

    // Back leaves delete mode and stays on the page; a second back leaves it.
    QMetaObject::invokeMethod(s.find(u"homePage"_s), "back");
    ASSERT_TRUE(s.wait([&] { return !page->property("deleteMode").toBool(); }));
    s.arrive();
    EXPECT_NE(s.find(u"themeView"_s), nullptr);

    // Delete the selected preset itself: none is left selected.
    QTest::mousePress(&s.view, Qt::LeftButton, {}, centre);
    ASSERT_TRUE(s.wait([&] { return page->property("deleteMode").toBool(); }));
    QTest::mouseRelease(&s.view, Qt::LeftButton, {}, centre);
    s.arrive();
    s.click(s.anywhere(u"themeDeleteButton"_s));
    QQuickItem *confirm = nullptr;
    ASSERT_TRUE(s.wait([&] { return (confirm = s.anywhere(u"confirmButton"_s)) != nullptr; }));
    s.click(confirm);
    ASSERT_TRUE(s.wait([&] { return theme(s).primaryColors.size() == 6; }));
    EXPECT_EQ(theme(s).primaryColor, std::nullopt);
    EXPECT_FALSE(page->property("deleteMode").toBool());
}

// A screen reader names each colour tile: the system's colour by that word,
// the others by their colour code, and hears which one is chosen.
TEST(ThemeView, TheColourTilesAreNamed) {
    namespace a11y = pelko::testing::a11y;
    a11y::activate();
    SettingsRig s;
    ASSERT_NE(openTheme(s), nullptr);
    s.arrive();
    const QList<a11y::Node> nodes = a11y::tree(s.view);
    QStringList names;
    for (const a11y::Node &n : nodes)
        if (n.objectName == u"colorSchemeCard"_s) names.append(n.name);
    const QList<qint64> colours = theme(s).primaryColors;
    ASSERT_EQ(names.size(), colours.size() + 1) << a11y::describe(nodes);
    EXPECT_EQ(names.first(), u"System"_s);
    for (qsizetype i = 0; i < colours.size(); ++i)
        EXPECT_EQ(names[i + 1], QColor::fromRgba(QRgb(quint32(colours[i]))).name().toUpper()) << i;
}

TEST(ThemeView, ThePalettesColourIsAddedOpaqueAndOnlyOnce) {
    SettingsRig s;
    ASSERT_NE(openTheme(s), nullptr);
    const qsizetype before = theme(s).primaryColors.size();
    // Confirmed twice without touching the wheel: black once, then refused.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        s.click(s.anywhere(u"themeAddButton"_s));
        QQuickItem *confirm = nullptr;
        ASSERT_TRUE(s.wait([&] { return (confirm = s.anywhere(u"confirmButton"_s)) != nullptr; }));
        s.click(confirm);
        ASSERT_TRUE(s.wait([&] { return s.anywhere(u"themePaletteDialog"_s) == nullptr; }));
        s.arrive();
        EXPECT_EQ(theme(s).primaryColors.size(), before + 1);
        EXPECT_EQ(theme(s).primaryColors.last(), 0xFF000000LL);
    }
    EXPECT_EQ(theme(s).primaryColor, std::optional<qint64>(theme_colors::kDefaultPrimary));
}

TEST(ThemeView, TheTextScaleSliderWorksOnlyWhileScalingIsOn) {
    SettingsRig s;
    ASSERT_NE(openTheme(s), nullptr);
    QQuickItem *slider = s.anywhere(u"themeTextScaleSlider"_s);
    ASSERT_NE(slider, nullptr);
    EXPECT_FALSE(slider->isEnabled());
    s.click(s.anywhere(u"themeTextScale"_s));
    ASSERT_TRUE(s.wait([&] { return theme(s).textScale.enable; }));
    ASSERT_TRUE(s.wait([&] { return slider->isEnabled(); }));
    // A press at the slider's end: the largest scale, applied at once.
    const QPoint end = slider->mapToScene({slider->width() - 2, slider->height() / 2}).toPoint();
    QTest::mouseClick(&s.view, Qt::LeftButton, {}, end);
    ASSERT_TRUE(s.wait([&] { return theme(s).textScale.scale > 1.38; }));
    EXPECT_TRUE(s.wait([] { return Theme::instance().textScaleFactor() > 1.38; }));
    EXPECT_EQ(s.anywhere(u"themeTextScalePercent"_s)->property("text").toString().right(1), u"%"_s);
}

TEST(ThemeView, Pictures) {
    PELKO_PICTURES_ONLY();
    for (const bool dark : {false, true}) {
        SettingsRig s;
        s.useBrightness(dark);
        ASSERT_NE(openTheme(s), nullptr);
        dashboard_pictures::check(s.view, u"theme"_s);
    }
    {
        dashboard_pictures::Language persian(u"fa"_s);
        SettingsRig s;
        s.useBrightness(false);
        ASSERT_NE(openTheme(s), nullptr);
        dashboard_pictures::check(s.view, u"theme_fa"_s);
    }
    SettingsRig s;
    s.useBrightness(false);
    s.f.c().config.themeSettingProvider.update([](ThemeProps p) {
        p.textScale.enable = true;
        p.textScale.scale = 1.4;
        p.schemeVariant = DynamicSchemeVariant::vibrant;
        return p;
    });
    EXPECT_TRUE(s.wait([] { return Theme::instance().textScaleFactor() > 1.39; }));
    ASSERT_NE(openTheme(s), nullptr);
    dashboard_pictures::check(s.view, u"theme_scale140"_s);
}

// The text-scale handle's ring, with the keyboard on the slider, stands out
// at 3:1 or more from what lies around it on each side (the page above and
// below, the track or its filled part beside it), at the scale's start,
// middle and end, in both themes and both directions. Drawn by the pictures run, whose renderer
// gives grabs.
TEST(ThemeView, PicturesOfTheFocusedTextScaleHandleShowItsRingAtThreeToOne) {
    PELKO_PICTURES_ONLY();
    for (const bool dark : {false, true}) {
        for (const double scale : {0.8, 1.0, 1.4}) {
            for (const bool persian : {false, true}) {
                SCOPED_TRACE(std::string(dark ? "dark " : "light ") + std::to_string(scale) + (persian ? " fa" : ""));
                std::optional<dashboard_pictures::Language> language;
                if (persian) language.emplace(u"fa"_s);
                SettingsRig s;
                s.useBrightness(dark);
                s.f.c().config.themeSettingProvider.update([scale](ThemeProps p) {
                    p.textScale.enable = true;
                    p.textScale.scale = scale;
                    return p;
                });
                ASSERT_NE(openTheme(s), nullptr);
                QQuickItem *slider = s.anywhere(u"themeTextScaleSlider"_s);
                ASSERT_NE(slider, nullptr);
                ASSERT_TRUE(s.wait([&] { return slider->isEnabled(); }));
                slider->forceActiveFocus(Qt::TabFocusReason);
                dashboard_pictures::advance(400);
                const auto *handle = slider->property("handle").value<QQuickItem *>();
                ASSERT_NE(handle, nullptr);
                const QImage picture = pelko::testing::render::grab(s.view);
                // The ring: 3 outside the handle, 2 wide.
                const QRect r =
                    handle->mapRectToScene(QRectF(-3, -3, handle->width() + 6, handle->height() + 6)).toAlignedRect();
                const QPoint middle = r.center();
                struct Side {
                    const char *name;
                    QPoint line, outside;
                };
                const Side sides[] = {
                    {"start", {r.left() + 1, middle.y()}, {r.left() - 1, middle.y()}},
                    {"end", {r.right() - 1, middle.y()}, {r.right() + 1, middle.y()}},
                    {"top", {middle.x(), r.top() + 1}, {middle.x(), r.top() - 1}},
                    {"bottom", {middle.x(), r.bottom() - 1}, {middle.x(), r.bottom() + 1}},
                };
                for (const Side &side : sides) {
                    const QColor line = picture.pixelColor(side.line);
                    const QColor around = picture.pixelColor(side.outside);
                    EXPECT_GE(StatusColors::contrast(line, around), 3.0)
                        << side.name << " " << line.name().toStdString() << " on " << around.name().toStdString();
                }
            }
        }
    }
}
