#include "widgets/elevation_shadow.h"

#include <gtest/gtest.h>

namespace {

int alphaAt(const QImage &image, int x, int y) { return qAlpha(image.pixel(x, y)); }

// A raised surface casts a soft shadow that reaches past it on every side,
// falls mostly below it, and fades out before the image's edge.
TEST(ElevationShadowTest, ShadowFallsBelowAndFades) {
    const QSizeF surface(200, 100);
    for (const double elevation : {6.0, 12.0}) {
        const double m = elevation::margin(elevation);
        ASSERT_GT(m, elevation) << elevation;
        const QImage image = elevation::shadowImage(surface, 14, elevation, QColor(0, 0, 0, 255));
        ASSERT_EQ(image.size(), QSize(int(200 + 2 * m), int(100 + 2 * m)));
        const int cx = image.width() / 2;
        const int top = int(m), bottom = int(m + 100);
        // Just outside the surface: shadow below, less of it above.
        const int below = alphaAt(image, cx, bottom + 2), above = alphaAt(image, cx, top - 2);
        EXPECT_GT(below, 40) << elevation;
        EXPECT_GT(below, above) << elevation;
        // Left and right alike.
        EXPECT_NEAR(alphaAt(image, int(m) - 2, image.height() / 2),
                    alphaAt(image, image.width() - int(m) + 1, image.height() / 2), 3)
            << elevation;
        // Gone by the edges.
        EXPECT_LT(alphaAt(image, cx, image.height() - 1), 4) << elevation;
        EXPECT_LT(alphaAt(image, 0, image.height() / 2), 4) << elevation;
    }
}

TEST(ElevationShadowTest, NoElevationNoShadow) {
    EXPECT_EQ(elevation::margin(0), 0);
    const QImage image = elevation::shadowImage(QSizeF(50, 50), 8, 0, QColor(0, 0, 0, 255));
    EXPECT_EQ(alphaAt(image, 25, 25), 0);
}

}  // namespace
