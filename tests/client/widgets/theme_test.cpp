/*
 * Checks how the theme derives its values from text scale, brightness and the pure-black switch,
 * and how SVG sources are recoloured. A Theme hands its scale on to the Measure and the
 * CommonTheme it owns, so a new scale has to reach all three. The tint and recolouring tests need
 * no Theme and call their code directly.
 */
#include "common/color/color_ext.h"
#include "models/config/theme_props.h"
#include "widgets/common_theme.h"
#include "widgets/measure.h"
#include "widgets/svg_assets.h"
#include "widgets/theme.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(ThemeTest, TextScaleIsClampedAndRebuildsTheCaches) {
    Theme theme(nullptr);
    // A QPointer turns null if the old Measure is deleted, so the later comparison can't be fooled
    // by a new one at the same address.
    QPointer<Measure> first = theme.measure();
    QSignalSpy scaleSpy(&theme, &Theme::textScaleChanged);
    struct Case {
        double in, out;
    };
    // The scale is held between 0.8 and 1.4: 2.0 becomes 1.4, 0.5 becomes 0.8, and 1.2 passes
    // unchanged.
    for (const Case c : {Case{2.0, 1.4}, Case{0.5, 0.8}, Case{1.2, 1.2}}) {
        theme.setTextScale(c.in);
        EXPECT_DOUBLE_EQ(theme.textScaleFactor(), c.out);
        EXPECT_DOUBLE_EQ(theme.measure()->textScaleFactor(), c.out);
        EXPECT_DOUBLE_EQ(theme.common()->textScaleFactor(), c.out);
    }
    EXPECT_EQ(scaleSpy.count(), 3);
    EXPECT_NE(theme.measure(), first.data());
    // At scale 1.2 apFactor takes half of the extra 0.2, while mApFactor stays at 1.0; at 0.8 it
    // drops to 0.9.
    EXPECT_DOUBLE_EQ(theme.apFactor(), 1.1);
    EXPECT_DOUBLE_EQ(theme.mApFactor(), 1.0);
    theme.setTextScale(0.8);
    EXPECT_DOUBLE_EQ(theme.mApFactor(), 0.9);
    EXPECT_EQ(theme.bodyMedium().pixelSize(), 11);  // 14 × 0.8
}

TEST(ThemeTest, CommonThemeTintsFollowBrightness) {
    using namespace pelko::color;
    for (bool dark : {false, true}) {
        const ColorScheme s = generateColorScheme(0xff6750a4u, DynamicSchemeVariant::tonalSpot,
                                                  dark ? Brightness::dark : Brightness::light);
        CommonTheme t(s, 1.0);
        EXPECT_EQ(Argb(t.darken2SecondaryContainer().rgba()), blendDarken(s.secondaryContainer, dark, 0.2));
        EXPECT_EQ(Argb(t.darken3PrimaryContainer().rgba()), blendDarken(s.primaryContainer, dark, 0.3));
    }
}

TEST(ThemeTest, PureBlackOnlyInTheDarkScheme) {
    Theme theme(nullptr);
    // Set while the scheme is still light, the switch has no visible effect, but it is remembered
    // and applies once dark is on.
    theme.setPureBlack(true);
    EXPECT_NE(theme.scheme()->surface(), QColor(Qt::black));
    theme.setDark(true);
    EXPECT_EQ(theme.scheme()->surface(), QColor(Qt::black));
}

TEST(SvgRecolorTest, ReplacesThePlaceholdersLiterally) {
    const QString svg = QStringLiteral("<a fill=\"#E8DEF8\"/><b fill=\"#6750A4\"/><c fill=\"#FDF7FF\"/>"
                                       "<d fill=\"#C4C7C5\"/><e fill=\"#e8def8\"/>");
    // Matching is case-sensitive, so the lower-case "#e8def8" stays. The last colour has an alpha
    // of 05, which is left out of the written "#aabbcc".
    const QString out = recolorSvg(svg, QColor(0x11, 0x22, 0x33), QColor(0x44, 0x55, 0x66), QColor(0x77, 0x88, 0x99),
                                   QColor::fromRgba(0x05aabbccu));
    EXPECT_EQ(out, QStringLiteral("<a fill=\"#112233\"/><b fill=\"#445566\"/><c fill=\"#778899\"/>"
                                  "<d fill=\"#aabbcc\"/><e fill=\"#e8def8\"/>"));
    const QString plain = QStringLiteral("<svg><rect fill=\"#123456\"/></svg>");
    EXPECT_EQ(recolorSvg(plain, Qt::red, Qt::green, Qt::blue, Qt::gray), plain);
}

}  // namespace
