#pragma once

// The rows of the settings list (wide) or the tools list (narrow) and the
// pages they push, for the tests that visit each page a list opens.

#include "home_rig.h"

#include "support/quick_motion.h"
#include "support/quick_view.h"

#include <QQuickItem>
#include <QStringList>

namespace list_rows {

// Every row the list in the window shows, by object name.
inline QStringList shown(QQuickItem *root) {
    QStringList names;
    QList<QQuickItem *> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        if (item->isVisible() && item->objectName().startsWith(QStringLiteral("settingsRow_")))
            names.append(item->objectName());
        pending.append(item->childItems());
    }
    return names;
}

// The navigator that holds `item`, or null.
inline QQuickItem *navigatorOf(QQuickItem *item) {
    QQuickItem *at = item ? item->parentItem() : nullptr;
    while (at && !at->property("isNavigator").toBool()) at = at->parentItem();
    return at;
}

// Taps the row once the window is at rest; the row, or null when it never
// showed.
inline QQuickItem *tap(HomeRig &rig, const QString &name) {
    QQuickItem *row = nullptr;
    const bool found = rig.wait([&] {
        row = pelko::testing::quick::findItem(rig.view.rootObject(), name, true);
        return row != nullptr && !pelko::testing::quick::inMotion(rig.view);
    });
    if (!found) return nullptr;
    QMetaObject::invokeMethod(row, "tap");
    return row;
}

// The page the tapped `row` pushed over the list `listView`, once at rest,
// and its navigator; null when none came.
inline QQuickItem *pushed(HomeRig &rig, QQuickItem *row, const char *listView, QQuickItem *&stack) {
    QQuickItem *page = nullptr;
    const bool came = rig.wait([&] {
        stack = navigatorOf(row);
        page = stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
        return page && page->objectName() != QString::fromLatin1(listView) &&
               !pelko::testing::quick::inMotion(rig.view);
    });
    return came ? page : nullptr;
}

// Back to the list, at rest.
inline bool back(HomeRig &rig, QQuickItem *stack) {
    QMetaObject::invokeMethod(stack, "back");
    return rig.wait(
        [&] { return stack->property("depth").toInt() == 1 && !pelko::testing::quick::inMotion(rig.view); });
}

}  // namespace list_rows
