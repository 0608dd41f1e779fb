#include "widgets/dialog_geometry.h"
#include "widgets/palette_geometry.h"
#include "widgets/ui_geometry_qml.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(DialogGeometryTest, ContentBoxFollowsTheView) {
    struct Case {
        double w, h, width, maxHeight;
    };
    const Case cases[] = {
        {1000, 800, 300, 500},                        // both capped
        {230, 120, 200, 100},                         // both raised to their floor
        {300, 400, 260, 360},                         // in range
        {100, 50, 200, 100},   {340, 540, 300, 500},  // exactly at the caps
    };
    for (const auto &c : cases) {
        const DialogContentBox box = dialogContentBox({c.w, c.h});
        EXPECT_EQ(box.width, c.width) << c.w << "x" << c.h;
        EXPECT_EQ(box.maxHeight, c.maxHeight) << c.w << "x" << c.h;
    }
}

// Whole pixel ratios keep the round ends; fractional ones (140 %, 125 %) take
// half a unit off, which keeps the software renderer's pieces overlapping.
TEST(PillGeometryTest, RadiusIsHalfTheSideLessHalfAUnitAtAFractionalRatio) {
    struct Case {
        double side, ratio, radius;
    };
    const Case cases[] = {{36, 1.0, 18},   {36, 2.0, 18}, {36, 1.4, 17.5}, {32, 1.25, 15.5},
                          {40, 1.5, 19.5}, {0, 1.4, 0},   {0.6, 1.4, 0},   {50, 3.0, 25}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(UiGeometryQml::pillRadius(c.side, c.ratio), c.radius) << c.side << " at " << c.ratio;
    // Any corner, the dialog's 28 among them.
    EXPECT_DOUBLE_EQ(UiGeometryQml::cornerRadius(28, 1.0), 28);
    EXPECT_DOUBLE_EQ(UiGeometryQml::cornerRadius(28, 1.4), 27.5);
}

TEST(PaletteGeometryTest, RingAndSquareOfA250Area) {
    const PaletteGeometry g({250, 250});
    EXPECT_EQ(g.trackRadius, 105);
    EXPECT_EQ(g.ringCenterRadius, 115);
    EXPECT_NEAR(g.squareHalf, 97 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(g.squareHalf, 68.59, 0.01);
}

TEST(PaletteGeometryTest, HitTests) {
    using Hit = PaletteGeometry::Hit;
    const PaletteGeometry g({250, 250});
    const double s = g.squareHalf;
    struct Case {
        const char *name;
        QPointF d;
        Hit hit;
    };
    const Case cases[] = {
        {"centre", {0, 0}, Hit::square},
        {"just inside the square", {s - 1e-6, 0}, Hit::square},
        {"on the square's edge is outside", {s, 0}, Hit::none},
        {"gap between square and ring", {0, 100}, Hit::none},
        {"ring inner edge", {105, 0}, Hit::ring},
        {"ring outer edge", {0, -125}, Hit::ring},
        {"beyond the ring", {125.01, 0}, Hit::none},
        {"corner of the area", {124, 124}, Hit::none},
    };
    for (const auto &c : cases) EXPECT_EQ(g.hitTest(c.d), c.hit) << c.name;

    // A wide area: the ring follows the shorter side.
    const PaletteGeometry wide({400, 250});
    EXPECT_EQ(wide.hitTest({180, 0}), Hit::none);
    EXPECT_EQ(wide.hitTest({110, 0}), Hit::ring);
}

TEST(PaletteGeometryTest, HueAndShadeMapping) {
    EXPECT_DOUBLE_EQ(PaletteGeometry::vectorToHue({10, 0}), 0);
    EXPECT_DOUBLE_EQ(PaletteGeometry::vectorToHue({0, 10}), 90);  // below the centre
    EXPECT_DOUBLE_EQ(PaletteGeometry::vectorToHue({-10, 0}), 180);
    EXPECT_DOUBLE_EQ(PaletteGeometry::vectorToHue({0, -10}), 270);

    const PaletteGeometry g({250, 250});
    // Dragging past the square pins the values to its edges.
    EXPECT_EQ(g.saturationAt({500, 0}), 1.0);
    EXPECT_EQ(g.saturationAt({-500, 0}), 0.0);
    EXPECT_EQ(g.valueAt({0, -500}), 1.0);
    EXPECT_EQ(g.valueAt({0, 500}), 0.0);
    EXPECT_DOUBLE_EQ(g.saturationAt({0, 0}), 0.5);
    // The thumb sits where the values were read.
    const QPointF thumb = g.shadeThumb(0.25, 0.75);
    EXPECT_NEAR(g.saturationAt(thumb - g.center), 0.25, 1e-9);
    EXPECT_NEAR(g.valueAt(thumb - g.center), 0.75, 1e-9);
    const QPointF ringThumb = g.trackThumb(90);
    EXPECT_NEAR(ringThumb.x(), 125, 1e-9);
    EXPECT_NEAR(ringThumb.y(), 240, 1e-9);
}

}  // namespace
