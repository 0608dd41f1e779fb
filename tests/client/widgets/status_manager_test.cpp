#include "widgets/status_manager.h"

#include "support/event_loop.h"
#include "support/fake_clock.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Messages queue and show one at a time, each for three seconds.
TEST(StatusManagerTest, ShowsQueuedMessagesOneAtATime) {
    pelko::testing::FakeClock clock;
    StatusManagerState state;
    state.message(QStringLiteral("first"));
    state.message(QStringLiteral("second"));
    const auto advance = [&clock](std::chrono::milliseconds by) {
        clock.advance(by);
        drainEvents();
    };
    EXPECT_TRUE(state.showing());
    EXPECT_EQ(state.currentText(), u"first");
    EXPECT_EQ(state.pending(), 1);

    advance(2999ms);
    EXPECT_EQ(state.currentText(), u"first");
    advance(1ms);
    EXPECT_EQ(state.currentText(), u"second");
    advance(3000ms);
    EXPECT_FALSE(state.showing());
    EXPECT_EQ(state.currentText(), QString());

    // A new message after the line went quiet shows at once.
    state.message(QStringLiteral("third"), MessageAction{QStringLiteral("Undo"), Closure<void()>([] {})});
    EXPECT_EQ(state.currentText(), u"third");
    EXPECT_EQ(state.currentActionLabel(), u"Undo");
}

// The nearest manager above the item gets the message; outside any manager
// nothing happens and nothing fails.
TEST(StatusManagerTest, NotifierFindsTheNearestManager) {
    pelko::testing::FakeClock clock;
    StatusManagerState outerState, innerState;
    QQuickItem outer, inner, leaf, stray;
    outer.setProperty("statusManagerState", QVariant::fromValue(&outerState));
    inner.setProperty("statusManagerState", QVariant::fromValue(&innerState));
    inner.setParentItem(&outer);
    leaf.setParentItem(&inner);

    ViewContext::showNotifier(&leaf, QStringLiteral("saved"));
    EXPECT_EQ(innerState.currentText(), u"saved");
    EXPECT_FALSE(outerState.showing());

    EXPECT_EQ(ViewContext::statusManagerOf(&stray), nullptr);
    ViewContext::showNotifier(&stray, QStringLiteral("lost"));
    ViewContext::showNotifier(nullptr, QStringLiteral("lost"));
    EXPECT_EQ(innerState.pending(), 0);
}

// A dialog opens in the window's overlay, beside the root item rather than
// under it: its notice still reaches the root's line.
TEST(StatusManagerTest, APopupBesideTheRootReachesTheRootsManager) {
    pelko::testing::FakeClock clock;
    StatusManagerState rootState;
    QQuickWindow window;
    QQuickItem root, overlay, dialogContent;
    root.setProperty("statusManagerState", QVariant::fromValue(&rootState));
    root.setParentItem(window.contentItem());
    overlay.setParentItem(window.contentItem());
    dialogContent.setParentItem(&overlay);

    ViewContext::showNotifier(&dialogContent, QStringLiteral("Order created"));
    EXPECT_EQ(rootState.currentText(), u"Order created");
}

}  // namespace
