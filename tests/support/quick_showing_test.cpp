// What the tree check calls falsely shown: Qt Quick's own interfaces report
// every item showing, so a row scrolled out of a clipping list and an item
// under an opaque one are each named, and what the eye sees (a row in view,
// one half under a small badge) is not.
#include "support/quick_showing.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr char kShowingScene[] = R"(
import QtQuick
Window {
    width: 300; height: 300; visible: true
    Flickable {
        width: 300; height: 100; clip: true; contentHeight: 400
        Rectangle { objectName: "inView"; y: 10; width: 100; height: 40
                    Accessible.role: Accessible.Button; Accessible.name: "In view" }
        Rectangle { objectName: "scrolledAway"; y: 150; width: 100; height: 40
                    Accessible.role: Accessible.Button; Accessible.name: "Scrolled away" }
    }
    Rectangle { objectName: "covered"; y: 120; width: 100; height: 40
                Accessible.role: Accessible.Button; Accessible.name: "Covered" }
    Rectangle { objectName: "lid"; y: 110; width: 120; height: 60; color: "white" }
    Rectangle { objectName: "peeking"; y: 200; width: 100; height: 40
                Accessible.role: Accessible.Button; Accessible.name: "Peeking" }
    Rectangle { objectName: "badge"; x: 40; y: 210; width: 20; height: 20; color: "white" }
}
)";

}  // namespace

TEST(QuickShowing, NamesWhatTheTreeShowsThatTheEyeDoesNot) {
    QAccessible::setActive(true);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(kShowingScene, QUrl());
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    ASSERT_NE(window, nullptr) << component.errorString().toStdString();
    const QString wrong = pelko::testing::quick::falselyShown(*window).join(u'\n');
    for (const char *name : {"scrolledAway", "covered"})
        EXPECT_TRUE(wrong.contains(QString::fromLatin1(name))) << name << "\n" << wrong.toStdString();
    for (const char *name : {"inView", "peeking"})
        EXPECT_FALSE(wrong.contains(QString::fromLatin1(name))) << name << "\n" << wrong.toStdString();
}
