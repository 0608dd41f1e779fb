#include "common/color/cam16.h"
#include "common/color/color_utils.h"
#include "common/color/contrast.h"
#include "common/color/hct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace pelko::color;

namespace {

struct HctCase {
    const char *name;
    Argb argb;
    double hue, chroma, tone;
};

// Published reference coordinates of the sRGB primaries and greys.
TEST(HctTest, ReadsReferenceColours) {
    const HctCase cases[] = {
        {"red", 0xffff0000u, 27.408, 113.357, 53.233},  {"green", 0xff00ff00u, 142.139, 108.410, 87.737},
        {"blue", 0xff0000ffu, 282.788, 87.230, 32.302}, {"white", 0xffffffffu, 209.492, 2.869, 100.0},
        {"black", 0xff000000u, 0.0, 0.0, 0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Hct hct = Hct::fromArgb(c.argb);
        if (c.chroma > 0) {
            EXPECT_NEAR(hct.hue, c.hue, 0.01);
        }
        EXPECT_NEAR(hct.chroma, c.chroma, 0.01);
        EXPECT_NEAR(hct.tone, c.tone, 0.01);
    }
}

// Every colour survives the trip through its own hue, chroma and tone.
TEST(HctTest, SolverRoundTripsColoursInGamut) {
    for (Argb r = 0; r < 256; r += 51)
        for (Argb g = 0; g < 256; g += 51)
            for (Argb b = 0; b < 256; b += 51) {
                const Argb argb = argbFromRgb(int(r), int(g), int(b));
                const Hct hct = Hct::fromArgb(argb);
                EXPECT_EQ(solveToArgb(hct.hue, hct.chroma, hct.tone), argb) << std::hex << argb;
            }
}

// Out of gamut the solver keeps hue and tone and gives up chroma.
TEST(HctTest, SolverReducesChromaOutOfGamut) {
    for (double hue : {0.0, 90.0, 180.0, 270.0, 359.0}) {
        for (double tone : {10.0, 50.0, 90.0}) {
            const Hct hct = Hct::from(hue, 200.0, tone);
            SCOPED_TRACE(testing::Message() << "hue " << hue << " tone " << tone);
            EXPECT_NEAR(hct.tone, tone, 0.5);
            EXPECT_LT(hct.chroma, 200.0);
            if (hct.chroma > 10) {
                const double apart = std::abs(hct.hue - hue);
                EXPECT_LT(std::min(apart, 360.0 - apart), 2.0);
            }
        }
    }
    // Tones at the ends are black and white whatever the chroma.
    EXPECT_EQ(solveToArgb(120, 80, 0), 0xff000000u);
    EXPECT_EQ(solveToArgb(120, 80, 100), 0xffffffffu);
}

TEST(HctTest, ContrastOfTones) {
    EXPECT_NEAR(contrast::ratioOfTones(0, 100), 21.0, 1e-9);
    EXPECT_NEAR(contrast::ratioOfTones(50, 50), 1.0, 1e-9);
    const double lighter = contrast::lighter(40, 4.5);
    ASSERT_GT(lighter, 40);
    EXPECT_GE(contrast::ratioOfTones(40, lighter), 4.5);
    EXPECT_EQ(contrast::lighter(90, 21), -1);
    EXPECT_EQ(contrast::darkerUnsafe(10, 21), 0);
}

}  // namespace
