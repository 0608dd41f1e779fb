// The theme page's colour rules: the grid's arithmetic, the reset button's
// condition, and what deleting, adding and resetting colours store.

#include "views/theme/theme_colors.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using theme_colors::kDefaultPrimary;

TEST(ThemeColors, TheGridHasAColumnPerStarted96AndAtLeastThree) {
    struct Case {
        double width;
        int columns;
        double side;
    };
    const Case cases[] = {
        {0, 3, 0},            // nothing to share
        {200, 3, 56},         // too narrow for three of 96: three narrower cells
        {288, 3, 85.33333},   // exactly three of 96
        {289, 4, 60.25},      // one pixel more starts a fourth column
        {648, 7, 78.857142},  // the settings page beside the rail
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(theme_colors::columns(c.width), c.columns);
        EXPECT_NEAR(theme_colors::cellSide(c.width), c.side, 1e-4);
    }
}

TEST(ThemeColors, TheResetShowsOnceAColourSettingLeavesItsDefault) {
    const ThemeProps fresh = defaultThemeProps();
    EXPECT_TRUE(theme_colors::atDefaults(fresh));
    ThemeProps variant = fresh;
    variant.schemeVariant = DynamicSchemeVariant::vibrant;
    ThemeProps primary = fresh;
    primary.primaryColor = std::nullopt;
    ThemeProps added = *theme_colors::afterAdd(fresh, 0xFF123456);
    ThemeProps reordered = fresh;
    std::swap(reordered.primaryColors[0], reordered.primaryColors[1]);
    for (const ThemeProps *changed : {&variant, &primary, &added, &reordered}) {
        EXPECT_FALSE(theme_colors::atDefaults(*changed));
        // The reset restores the colours and keeps the rest.
        ThemeProps other = *changed;
        other.themeMode = ThemeMode::light;
        other.pureBlack = true;
        other.textScale.enable = true;
        other.textScale.scale = 1.3;
        const ThemeProps reset = theme_colors::afterReset(other);
        EXPECT_TRUE(theme_colors::atDefaults(reset));
        EXPECT_EQ(reset.themeMode, ThemeMode::light);
        EXPECT_TRUE(reset.pureBlack);
        EXPECT_TRUE(reset.textScale.enable);
        EXPECT_DOUBLE_EQ(reset.textScale.scale, 1.3);
    }
    // Display-only settings do not count.
    ThemeProps mode = fresh;
    mode.themeMode = ThemeMode::system;
    mode.pureBlack = true;
    EXPECT_TRUE(theme_colors::atDefaults(mode));
}

TEST(ThemeColors, DeletingTheSelectedColourSelectsTheDefaultPresetWhileItRemains) {
    const qint64 blue = 4278430196;
    struct Case {
        const char *name;
        std::optional<qint64> primary;
        qint64 deleted;
        std::optional<qint64> after;
    };
    const std::vector<Case> cases{
        {"another selected colour falls back to the preset", blue, blue, kDefaultPrimary},
        {"the selected preset itself leaves none", kDefaultPrimary, kDefaultPrimary, std::nullopt},
        {"an unselected colour keeps the selection", kDefaultPrimary, blue, kDefaultPrimary},
        {"the system colour stays", std::nullopt, blue, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ThemeProps theme = defaultThemeProps();
        theme.primaryColor = c.primary;
        const ThemeProps after = theme_colors::afterDelete(theme, c.deleted);
        EXPECT_EQ(after.primaryColor, c.after);
        EXPECT_EQ(after.primaryColors.size(), theme.primaryColors.size() - 1);
        EXPECT_FALSE(after.primaryColors.contains(c.deleted));
    }
    // With the preset gone first, deleting the selected colour leaves none.
    ThemeProps theme = theme_colors::afterDelete(defaultThemeProps(), kDefaultPrimary);
    theme.primaryColor = blue;
    EXPECT_EQ(theme_colors::afterDelete(theme, blue).primaryColor, std::nullopt);
    // Only the first of two equal entries goes.
    theme.primaryColors = {blue, 1, blue};
    EXPECT_EQ(theme_colors::afterDelete(theme, blue).primaryColors, (QList<qint64>{1, blue}));
}

TEST(ThemeColors, APickedColourIsStoredOpaqueAndOnlyOnce) {
    const ThemeProps fresh = defaultThemeProps();
    // The untouched wheel (transparent black) adds opaque black.
    const std::optional<ThemeProps> black = theme_colors::afterAdd(fresh, 0);
    ASSERT_TRUE(black.has_value());
    EXPECT_EQ(black->primaryColors.last(), 0xFF000000LL);
    EXPECT_EQ(black->primaryColor, fresh.primaryColor);
    EXPECT_FALSE(theme_colors::afterAdd(*black, 0).has_value());
    // A preset's colour picked with another alpha is that preset: refused.
    EXPECT_FALSE(theme_colors::afterAdd(fresh, kDefaultPrimary & 0xFFFFFF).has_value());
}

TEST(ThemeColors, TheScaleShowsAsAWholePercentage) {
    const std::pair<double, const char *> cases[] = {{1.149, "115%"}, {0.8, "80%"}, {1.4, "140%"}, {1.0, "100%"}};
    for (const auto &[scale, text] : cases) EXPECT_EQ(theme_colors::scalePercent(scale), QString::fromLatin1(text));
}
