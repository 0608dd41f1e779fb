#include "common/color/color_ext.h"
#include "common/color/color_scheme.h"

#include <gtest/gtest.h>

using namespace pelko::color;

namespace {

TEST(ColorExtTest, OpacityStepsReplaceAlphaOnly) {
    struct Case {
        Argb (*op)(Argb);
        int alpha;
    };
    const Case cases[] = {{opacity0, 0},   {opacity10, 15},  {opacity15, 38},  {opacity30, 77},
                          {opacity38, 97}, {opacity50, 128}, {opacity60, 153}, {opacity80, 204}};
    for (const Argb input : {0x0a123456u, 0xff123456u, 0x00123456u}) {
        for (const auto &c : cases) {
            const Argb out = c.op(input);
            EXPECT_EQ(alphaOf(out), c.alpha);
            EXPECT_EQ(out & 0xffffffu, 0x123456u);
        }
    }
}

TEST(ColorExtTest, Darken) {
    struct Case {
        const char *name;
        Argb in;
        int percent;
        Argb out;
    };
    const Case cases[] = {
        {"zero keeps", 0x80336699u, 0, 0x80336699u},
        {"negative keeps", 0x80336699u, -5, 0x80336699u},
        {"over 100 is opaque black", 0x10ffffffu, 101, 0xff000000u},
        {"100 keeps alpha", 0x80ff8800u, 100, 0x80000000u},
        // White has lightness 1: ten percent down is grey 0.9 (230).
        {"white by 10", 0xffffffffu, 10, 0xffe6e6e6u},
        // Red (hue 0, saturation 1, lightness 0.5) by 20: lightness 0.3.
        {"red by 20", 0xffff0000u, 20, 0xff990000u},
        // Lightness 0.03 (grey 8) minus 5 percent clamps at 0.
        {"clamps at black", 0xff080808u, 5, 0xff000000u},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(darken(c.in, c.percent), c.out);
    }
    EXPECT_EQ(darken(0xffffffffu), 0xffe6e6e6u);  // the default is 10
}

TEST(ColorExtTest, BlendDarkenMovesTowardTheThemeEnd) {
    // Light theme: white toward black by 0.3 is the grey at 70 % (178.5 -> 179).
    EXPECT_EQ(blendDarken(0xffffffffu, false, 0.3), 0xffb3b3b3u);
    EXPECT_EQ(blendDarken(0xffffffffu, true, 0.3), 0xffffffffu);
    EXPECT_EQ(blendDarken(0xff336699u, false, 0.0), 0xff336699u);
    EXPECT_EQ(blendDarken(0xff336699u, true, 1.0), 0xffffffffu);
    // Alpha moves too.
    EXPECT_EQ(alphaOf(blendDarken(0x00000000u, false, 0.5)), 128);
}

TEST(ColorExtTest, HexWritesRgbOnly) {
    EXPECT_EQ(hex(0xffff0000u), QStringLiteral("#FF0000"));
    EXPECT_EQ(hex(0x20ff0000u), QStringLiteral("#FF0000"));
    EXPECT_EQ(hex(0xff000a00u), QStringLiteral("#000A00"));
    EXPECT_EQ(hex(0x00000000u).size(), 7);
}

// Slicing the ARGB text breaks for alpha below 0x10 (one digit fewer); the
// channels never do.
TEST(ColorExtTest, ColorToHexIsSixDigitsForAnyAlpha) {
    EXPECT_EQ(colorToHex(0xff6750a4u), QStringLiteral("6750a4"));
    EXPECT_EQ(colorToHex(0x056750a4u), QStringLiteral("6750a4"));
    EXPECT_EQ(colorToHex(0x00000001u), QStringLiteral("000001"));
}

ColorScheme handMade() {
    ColorScheme s;
    s.surface = 0xff336699u;
    s.surfaceContainer = 0xff808080u;
    s.primary = 0xff123456u;
    return s;
}

TEST(ColorExtTest, ToPureBlack) {
    const ColorScheme s = handMade();
    EXPECT_EQ(toPureBlack(s, false), s);

    const ColorScheme black = toPureBlack(s, true);
    EXPECT_EQ(black.surface, 0xff000000u);
    EXPECT_EQ(black.surfaceContainer, darken(0xff808080u, 5));
    EXPECT_EQ(black.primary, s.primary);

    ColorScheme noContainer = s;
    noContainer.hasSurfaceContainer = false;
    EXPECT_EQ(toPureBlack(noContainer, true).surfaceContainer, darken(0xff336699u, 5));
}

}  // namespace
