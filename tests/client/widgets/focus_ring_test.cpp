// The focus ring drawn at 140 %: whole along its whole length, wherever it
// stands. This file's process runs at a pixel ratio of 1.4 on the software
// renderer (set on its test in CMakeLists.txt), where a Rectangle's round
// border parted into pieces with 1 px gaps.
#include <QFile>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "kit_plugin.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Controls of each shape a ring takes (a circle, a pill, a small circle,
// round corners, square corners), each at five places a pixel apart, so the
// places fall on different fractions of a device pixel.
constexpr char kPage[] = R"(
import QtQuick
import QtQuick.Templates as T
import Pelko

Rectangle {
    color: "white"
    width: 700
    height: 330
    readonly property var shapes: [[40, 40, 20], [100, 40, 20], [28, 28, 14], [120, 48, 8], [60, 36, 0]]
    Repeater {
        model: 25
        T.Control {
            readonly property var shape: parent.shapes[Math.floor(index / 5)]
            readonly property int shift: index % 5
            objectName: "control" + index
            x: 10 + Math.floor(index / 5) * 136 + shift
            y: 10 + shift * 61
            width: shape[0]
            height: shape[1]
            focusPolicy: Qt.StrongFocus
            FocusRing { objectName: "ring"; controlRadius: parent.shape[2] }
        }
    }
}
)";

// The ring's line, in the window's units.
constexpr double kLine = 2;

struct Ring {
    QRectF outer;  // in the window's units
    double radius;
    double line;
    QColor color;
};

// Points along the middle of the ring's line, a quarter unit apart: its four
// straight runs and its four corner arcs.
std::vector<QPointF> middleLine(const Ring &ring) {
    const double r = std::clamp(ring.radius, 0.0, std::min(ring.outer.width(), ring.outer.height()) / 2);
    const QRectF m = ring.outer.adjusted(ring.line / 2, ring.line / 2, -ring.line / 2, -ring.line / 2);
    const double mr = std::max(0.0, r - ring.line / 2);
    std::vector<QPointF> out;
    const auto run = [&](QPointF from, QPointF to) {
        const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
        const int steps = std::max(1, int(length * 4));
        for (int i = 0; i <= steps; ++i) out.push_back(from + (to - from) * (double(i) / steps));
    };
    const auto arc = [&](QPointF centre, double fromAngle) {
        const int steps = std::max(1, int(mr * std::numbers::pi / 2 * 4));
        for (int i = 0; i <= steps; ++i) {
            const double a = fromAngle + std::numbers::pi / 2 * i / steps;
            out.push_back(centre + QPointF(mr * std::cos(a), mr * std::sin(a)));
        }
    };
    const double l = m.left() + mr, rr = m.right() - mr, t = m.top() + mr, b = m.bottom() - mr;
    run({l, m.top()}, {rr, m.top()});
    arc({rr, t}, -std::numbers::pi / 2);
    run({m.right(), t}, {m.right(), b});
    arc({rr, b}, 0);
    run({rr, m.bottom()}, {l, m.bottom()});
    arc({l, b}, std::numbers::pi / 2);
    run({m.left(), b}, {m.left(), t});
    arc({l, t}, std::numbers::pi);
    return out;
}

// How far a pixel is from white, as a share of how far the ring's colour is.
double ink(QRgb pixel, const QColor &ring) {
    const auto away = [](int r, int g, int b) { return double((255 - r) + (255 - g) + (255 - b)); };
    return away(qRed(pixel), qGreen(pixel), qBlue(pixel)) / away(ring.red(), ring.green(), ring.blue());
}

// The item named so among the visual descendants of `root` (a Repeater's
// items are not its QObject children).
QQuickItem *descendant(QQuickItem *root, const QString &name) {
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name) return child;
        if (QQuickItem *found = descendant(child, name)) return found;
    }
    return nullptr;
}

class FocusRingTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile file(dir.filePath(QStringLiteral("page.qml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(kPage) > 0);
        file.close();
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setSource(QUrl::fromLocalFile(file.fileName()));
        for (const auto &e : view.errors()) ADD_FAILURE() << e.toString().toStdString();
        ASSERT_NE(view.rootObject(), nullptr);
        view.show();
    }

    QTemporaryDir dir;
    QQuickView view;
};

TEST_F(FocusRingTest, TheRingIsWholeAtAFractionalPixelRatio) {
    const double ratio = view.devicePixelRatio();
    ASSERT_NEAR(ratio, 1.4, 1e-9) << "the test's process must run at 140 % (QT_SCALE_FACTOR)";
    for (int i = 0; i < 25; ++i) {
        SCOPED_TRACE("control " + std::to_string(i));
        QQuickItem *control = descendant(view.rootObject(), QStringLiteral("control%1").arg(i));
        ASSERT_NE(control, nullptr);
        QQuickItem *item = descendant(control, QStringLiteral("ring"));
        ASSERT_NE(item, nullptr);
        // From the keyboard: the ring shows.
        control->forceActiveFocus(Qt::TabFocusReason);
        ASSERT_TRUE(item->isVisible());
        // The ring's colour is its border's, whoever draws the line.
        const QObject *border = item->property("border").value<QObject *>();
        ASSERT_NE(border, nullptr);
        const Ring ring{item->mapRectToScene(item->boundingRect()), item->property("radius").toDouble(), kLine,
                        border->property("color").value<QColor>()};
        const QImage picture = view.grabWindow().convertToFormat(QImage::Format_RGB32);
        int gaps = 0;
        QPointF first;
        for (const QPointF &p : middleLine(ring)) {
            // The device pixel under the middle of a 2.8 px line is covered.
            const QPoint at(int(std::floor(p.x() * ratio)), int(std::floor(p.y() * ratio)));
            if (ink(picture.pixel(at), ring.color) < 0.5 && gaps++ == 0) first = p - ring.outer.topLeft();
        }
        EXPECT_EQ(gaps, 0) << "the ring " << ring.outer.width() << "x" << ring.outer.height() << " of radius "
                           << ring.radius << " at (" << ring.outer.x() << ", " << ring.outer.y()
                           << ") has a gap, the first at (" << first.x() << ", " << first.y() << ") inside it";
    }
}

}  // namespace
