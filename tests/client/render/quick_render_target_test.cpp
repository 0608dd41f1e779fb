// Holding a real Qt Quick window's frames: its running animations stand still
// and go on afterwards; animations their owners drive are left to them. And
// waiting for a window's next frame without drawing one for the wait.

#include "platform/desktop/quick_render_target.h"
#include "platform/desktop/quick_window_service.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

using namespace std::chrono_literals;

namespace {

const char *kScene = R"(
import QtQuick
Item {
    width: 200; height: 200
    Rectangle {
        objectName: "spinning"
        width: 10; height: 10
        NumberAnimation on x { from: 0; to: 100000; duration: 1000000; running: true }
    }
    Rectangle {
        objectName: "behaving"
        width: 10; height: 10
        Behavior on y { NumberAnimation { duration: 100000 } }
    }
    SequentialAnimation {
        objectName: "group"
        running: true
        loops: Animation.Infinite
        NumberAnimation { duration: 1000 }
        PauseAnimation { duration: 1000 }
    }
    Item {
        Item {
            RotationAnimation on rotation { from: 0; to: 360; duration: 1000; loops: Animation.Infinite }
        }
    }
    NumberAnimation { objectName: "stopped"; running: false; duration: 100000 }
}
)";

QStringList gWarnings;
void recordWarnings(QtMsgType, const QMessageLogContext &, const QString &message) { gWarnings.push_back(message); }

TEST(QuickRenderTarget, HoldsAndReleasesTheRunningAnimations) {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(kScene, QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    QQuickWindow window;
    auto *item = qobject_cast<QQuickItem *>(root.get());
    item->setParentItem(window.contentItem());
    window.resize(200, 200);
    window.show();

    auto *spinning = root->findChild<QObject *>(QStringLiteral("spinning"));
    ASSERT_TRUE(spinUntil([&] { return spinning->property("x").toDouble() > 0; }, 5s));

    gWarnings.clear();
    const auto previous = qInstallMessageHandler(recordWarnings);
    QuickRenderTarget target(window);
    target.holdFrames();
    // The "on x" animation, the group and the nested rotation; not the
    // group's members, the behaviour's animation or the stopped one.
    EXPECT_EQ(target.heldAnimations(), 3);
    EXPECT_TRUE(root->findChild<QObject *>(QStringLiteral("group"))->property("paused").toBool());
    const double heldAt = spinning->property("x").toDouble();
    spinFor(300ms);  // the one place a still picture is the point
    EXPECT_EQ(spinning->property("x").toDouble(), heldAt);

    // One its owner starts while held is held too (a connect from the tray).
    auto *late = root->findChild<QObject *>(QStringLiteral("stopped"));
    late->setProperty("running", true);
    EXPECT_TRUE(late->property("paused").toBool());
    EXPECT_EQ(target.heldAnimations(), 4);

    target.releaseFrames();
    EXPECT_FALSE(late->property("paused").toBool());
    EXPECT_TRUE(spinUntil([&] { return spinning->property("x").toDouble() > heldAt; }, 5s));
    EXPECT_FALSE(root->findChild<QObject *>(QStringLiteral("group"))->property("paused").toBool());
    qInstallMessageHandler(previous);
    EXPECT_TRUE(gWarnings.isEmpty()) << gWarnings.join(u'\n').toStdString();
}

// Work deferred past the next frame (a page applying a window of log lines)
// runs after the frame that comes anyway, or soon when none comes; a frame
// drawn only for the wait would show nothing new.
TEST(QuickWindowService, AfterNextFrameDrawsNoFrameOfItsOwn) {
    QQuickWindow window;
    QuickWindowService service(window, QSizeF(200, 200));
    window.show();
    int frames = 0;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&frames] { ++frames; });
    ASSERT_TRUE(spinUntil([&] { return window.isExposed() && frames > 0; }, 5s));
    spinFor(200ms);  // whatever the showing asked for is drawn

    frames = 0;
    bool ran = false;
    service.afterNextFrame([&ran] { ran = true; });
    ASSERT_TRUE(spinUntil([&] { return ran; }, 2s)) << "no frame came: the wait ends by itself";
    spinFor(200ms);
    EXPECT_EQ(frames, 0) << "the wait drew a frame of its own";
}

}  // namespace
