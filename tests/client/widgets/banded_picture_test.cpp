// A picture shown in bands: the bands tile it exactly (no row lost, doubled or
// shifted at a band's edge), none is taller than the limit, the picture is
// drawn again only when asked to or when the size changes, and a hidden one
// holds no picture until it shows again.

#include "support/event_loop.h"
#include "widgets/banded_picture.h"

#include <QImage>
#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGImageNode>

#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Each row in a colour of its own.
QRgb rowColour(int y) { return qRgb(y % 256, (y / 256) * 60, 200); }

class Rows final : public BandedPicture {
public:
    explicit Rows(QQuickItem *parent) : BandedPicture(parent) {}
    mutable int draws = 0;
    QList<QRectF> bands;     // of the last update
    bool holdsNode = false;  // after the last update
    void again() { redraw(); }

protected:
    QImage draw(QSize pixels, qreal) const override {
        ++draws;
        QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x) picture.setPixel(x, y, rowColour(y));
        return picture;
    }
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override {
        QSGNode *root = BandedPicture::updatePaintNode(old, data);
        holdsNode = root != nullptr;
        bands.clear();
        for (QSGNode *band = root ? root->firstChild() : nullptr; band; band = band->nextSibling())
            bands.push_back(static_cast<QSGImageNode *>(band)->rect());
        return root;
    }
};

struct Scene {
    QQuickWindow window;
    QQuickItem *holder = nullptr;
    Rows *rows = nullptr;
    int frames = 0;

    explicit Scene(int height) {
        window.resize(160, 260);
        window.setColor(Qt::black);
        holder = new QQuickItem(window.contentItem());
        rows = new Rows(holder);
        rows->setPosition(QPointF(3, 5));
        rows->setSize(QSizeF(150, height));
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [this] { ++frames; });
        window.show();
        nextFrame();
    }
    bool nextFrame() {
        const int before = frames;
        window.update();
        return spinUntil([&] { return frames > before; });
    }
};

TEST(BandedPicture, TheBandsTileThePictureExactly) {
    for (const int height : {40, 64, 65, 200, 250}) {
        Scene scene(height);
        QList<QRectF> expected;
        for (int top = 0; top < height; top += BandedPicture::kBandRows)
            expected.push_back(QRectF(0, top, 150, std::min(BandedPicture::kBandRows, height - top)));
        EXPECT_EQ(scene.rows->bands, expected) << height;

        const QImage shown = scene.window.grabWindow();
        ASSERT_FALSE(shown.isNull());
        for (int y = 0; y < height; ++y) {
            ASSERT_EQ(shown.pixel(3, y + 5), rowColour(y)) << "height " << height << ", row " << y;
            ASSERT_EQ(shown.pixel(152, y + 5), rowColour(y)) << "height " << height << ", row " << y;
        }
        EXPECT_EQ(shown.pixel(3, height + 5), qRgb(0, 0, 0)) << height;
    }
}

TEST(BandedPicture, DrawsAgainOnlyWhenAskedOrResized) {
    Scene scene(200);
    ASSERT_EQ(scene.rows->draws, 1);

    scene.rows->setPosition(QPointF(4, 6));  // moved: the same picture
    ASSERT_TRUE(scene.nextFrame());
    EXPECT_EQ(scene.rows->draws, 1);

    scene.rows->again();
    ASSERT_TRUE(scene.nextFrame());
    EXPECT_EQ(scene.rows->draws, 2);

    scene.rows->setHeight(100);
    ASSERT_TRUE(scene.nextFrame());
    EXPECT_EQ(scene.rows->draws, 3);
    EXPECT_EQ(scene.rows->bands.size(), 2);
}

// A picture on the screen that grows by bands: bands added under its drawn
// root once crashed the software renderer, and were drawn off the item's
// place once they came whole.
TEST(BandedPicture, GrowsByWholeBandsWhileShown) {
    Scene scene(40);
    scene.rows->setHeight(250);
    ASSERT_TRUE(scene.nextFrame());
    EXPECT_EQ(scene.rows->bands.size(), 4);
    const QImage shown = scene.window.grabWindow();
    ASSERT_FALSE(shown.isNull());
    for (int y = 0; y < 250; ++y) ASSERT_EQ(shown.pixel(3, y + 5), rowColour(y)) << "row " << y;
}

// A picture out of sight holds nothing (the software renderer asks hidden
// items for their nodes as well), and shows whole again when it is back.
TEST(BandedPicture, LetsGoWhileHiddenAndDrawsAgainWhenShown) {
    struct Way {
        const char *name;
        std::function<void(Scene &, bool)> show;
    };
    const std::vector<Way> ways{
        {"own visibility", [](Scene &s, bool on) { s.rows->setVisible(on); }},
        {"a parent's visibility", [](Scene &s, bool on) { s.holder->setVisible(on); }},
        {"own opacity", [](Scene &s, bool on) { s.rows->setOpacity(on ? 1 : 0); }},
    };
    for (const Way &way : ways) {
        Scene scene(100);
        ASSERT_TRUE(scene.rows->holdsNode) << way.name;
        ASSERT_EQ(scene.rows->draws, 1) << way.name;

        way.show(scene, false);
        ASSERT_TRUE(scene.nextFrame()) << way.name;
        EXPECT_FALSE(scene.rows->holdsNode) << way.name;
        EXPECT_EQ(scene.rows->draws, 1) << way.name;
        ASSERT_TRUE(scene.nextFrame()) << way.name;  // nothing is drawn while hidden
        EXPECT_EQ(scene.rows->draws, 1) << way.name;

        way.show(scene, true);
        ASSERT_TRUE(scene.nextFrame()) << way.name;
        EXPECT_TRUE(scene.rows->holdsNode) << way.name;
        EXPECT_EQ(scene.rows->draws, 2) << way.name;
        const QImage shown = scene.window.grabWindow();
        ASSERT_FALSE(shown.isNull()) << way.name;
        for (int y = 0; y < 100; ++y) ASSERT_EQ(shown.pixel(3, y + 5), rowColour(y)) << way.name << ", row " << y;
    }
}

// A disc in the middle of a clear square: each band keeps only the columns
// and rows the disc reaches, a band it misses is left out, and the window
// shows the same disc.
class Disc final : public BandedPicture {
public:
    explicit Disc(QQuickItem *parent) : BandedPicture(parent) {}
    QList<QRectF> bands;

protected:
    QImage draw(QSize pixels, qreal) const override {
        QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                if (std::hypot(x + 0.5 - 75, y + 0.5 - 60) <= 40) picture.setPixel(x, y, qRgb(0, 200, 90));
        return picture;
    }
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override {
        QSGNode *root = BandedPicture::updatePaintNode(old, data);
        bands.clear();
        for (QSGNode *band = root ? root->firstChild() : nullptr; band; band = band->nextSibling())
            bands.push_back(static_cast<QSGImageNode *>(band)->rect());
        return root;
    }
};

TEST(BandedPicture, BandsHoldOnlyWhatIsDrawn) {
    QQuickWindow window;
    window.resize(160, 260);
    window.setColor(Qt::black);
    auto *disc = new Disc(window.contentItem());
    disc->setSize(QSizeF(150, 250));  // the disc spans rows 20-99: two bands of four
    int frames = 0;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { ++frames; });
    window.show();
    ASSERT_TRUE(spinUntil([&] { return frames > 0; }));
    const QList<QRectF> expected{QRectF(35, 20, 80, 44), QRectF(35, 64, 80, 36)};
    EXPECT_EQ(disc->bands, expected);
    const QImage shown = window.grabWindow();
    ASSERT_FALSE(shown.isNull());
    for (int y = 0; y < 250; y += 3)
        for (int x = 0; x < 150; x += 3) {
            const bool in = std::hypot(x + 0.5 - 75, y + 0.5 - 60) <= 40;
            ASSERT_EQ(shown.pixel(x, y), in ? qRgb(0, 200, 90) : qRgb(0, 0, 0)) << x << "," << y;
        }
}

// Half transparent is still shown: the picture stays and is not drawn again.
TEST(BandedPicture, KeepsItsPictureWhileFading) {
    Scene scene(100);
    scene.rows->setOpacity(0.5);
    ASSERT_TRUE(scene.nextFrame());
    EXPECT_TRUE(scene.rows->holdsNode);
    EXPECT_EQ(scene.rows->draws, 1);
}

}  // namespace
