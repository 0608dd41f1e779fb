#pragma once

// What the keyboard does to a dialog or sheet of the dashboard that was just
// opened: the focus is inside it, Tab and Backtab keep it inside, and Escape
// dismisses it, sending the focus back to where it was before.

#include "support/event_loop.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace dashboard_keys {

inline bool inside(QQuickItem *container, QQuickItem *item) {
    return item && container && (item == container || container->isAncestorOf(item));
}

// `modal`: the open dialog or sheet; `gone`: true once it has closed;
// `before`: the item that had the focus when it opened (none: not checked).
inline void expectOwnsTheKeyboard(QQuickWindow &window, QQuickItem *modal, const std::function<bool()> &gone,
                                  QQuickItem *before = nullptr) {
    ASSERT_NE(modal, nullptr);
    EXPECT_TRUE(inside(modal, window.activeFocusItem())) << "the focus stayed behind";
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(&window, i % 3 == 2 ? Qt::Key_Backtab : Qt::Key_Tab);
        EXPECT_TRUE(inside(modal, window.activeFocusItem())) << "Tab " << i << " left the dialog";
    }
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(spinUntil(gone, std::chrono::seconds(5))) << "Escape did not dismiss it";
    if (before) {
        EXPECT_TRUE(spinUntil([&] { return before->hasActiveFocus(); }, std::chrono::seconds(2)));
    }
}

}  // namespace dashboard_keys
