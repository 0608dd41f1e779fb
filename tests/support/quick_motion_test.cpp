// What the tests' "at rest" wait counts as motion: an endless pulse, groups
// of steps included, never does, or every wait on a window that shows one
// ran to its time limit and then looked at the window mid-way.
#include "support/quick_motion.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// No animation here sets running, so the scene loads at rest and a test starts just the ones it
// needs by objectName. The bounded ones both last 300 ms: "slide" in one run, "twice" as 2 loops
// of 150 ms.
constexpr char kScene[] = R"(
import QtQuick
Item {
    id: root
    property real pulse: 1
    property real slide: 0
    SequentialAnimation {
        objectName: "pulse"
        loops: Animation.Infinite
        NumberAnimation { target: root; property: "pulse"; from: 1; to: 1.2; duration: 400 }
        NumberAnimation { target: root; property: "pulse"; from: 1.2; to: 1; duration: 400 }
    }
    NumberAnimation {
        objectName: "spin"
        target: root; property: "slide"; from: 0; to: 360; duration: 400
        loops: Animation.Infinite
    }
    NumberAnimation { objectName: "slide"; target: root; property: "slide"; from: 0; to: 1; duration: 300 }
    SequentialAnimation {
        objectName: "twice"
        loops: 2
        NumberAnimation { target: root; property: "pulse"; from: 1; to: 1.2; duration: 150 }
    }
}
)";

// Members are destroyed in reverse order, so the item tree goes first and the engine that created
// it last. setParentItem() sets only the visual parent; the unique_ptr keeps ownership of root.
struct Scene {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    Scene() {
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl(QStringLiteral("file:///motion_scene.qml")));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (root) root->setParentItem(window.contentItem());
    }
    // Needs a non-null root, which callers assert first. A failed ASSERT_NE leaves only this
    // function, so the calling test carries on with the failure recorded.
    void start(const char *name) {
        QObject *animation = root->findChild<QObject *>(QString::fromLatin1(name));
        ASSERT_NE(animation, nullptr) << name;
        animation->setProperty("running", true);
    }
};

}  // namespace

TEST(QuickMotion, EndlessAnimationsNeverCountAndBoundedOnesCountUntilTheyEnd) {
    using pelko::testing::quick::inMotion;
    struct Case {
        const char *what;
        std::vector<const char *> running;
        bool moving;
    };
    const Case cases[] = {
        {"nothing runs", {}, false},
        {"an endless group of steps, one of them under way", {"pulse"}, false},
        {"an endless single animation", {"spin"}, false},
        {"a bounded animation", {"slide"}, true},
        {"a group repeated a bounded number of times", {"twice"}, true},
        {"a bounded animation beside an endless pulse", {"pulse", "slide"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new scene for each case keeps animations started by one case from counting in the
        // next.
        Scene scene;
        ASSERT_NE(scene.root, nullptr);
        for (const char *name : c.running) scene.start(name);
        // Well into the first step, none of the bounded ones over.
        QTest::qWait(100);
        EXPECT_EQ(inMotion(scene.window), c.moving);
        if (c.moving) {
            // With animations left out the same scene counts as still, which shows that the
            // running animation alone made it move.
            EXPECT_FALSE(inMotion(scene.window, {.animations = false}));
        }
    }
}

TEST(QuickMotion, ABoundedAnimationBesideAnEndlessPulseCountsOnlyUntilItEnds) {
    using pelko::testing::quick::inMotion;
    Scene scene;
    ASSERT_NE(scene.root, nullptr);
    scene.start("pulse");
    scene.start("slide");
    // "slide" ends after about 300 ms, so the wait can finish well inside its 3000 ms limit; if
    // the pulse counted, it would run to that limit and fail.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !inMotion(scene.window); }, 3000));
    // Rules out that the scene came to rest only because the pulse had stopped too.
    EXPECT_TRUE(scene.root->findChild<QObject *>(QStringLiteral("pulse"))->property("running").toBool());
}
