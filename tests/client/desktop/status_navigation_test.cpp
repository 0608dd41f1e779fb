// The shell's status messages (one at a time, 3 s each, swiped away early)
// and the home view's page list.

#include "common/desktop_hooks/navigation.h"
#include "manager/shell/desktop_messages.h"
#include "support/task_await.h"
#include "widgets/status_manager.h"
#include "manager/shell/theme_manager.h"
#include "models/state/navigation_state.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Checks the status message queue, the question and notice paths of DesktopMessages, the text
// scale bounds and the page list. The status tests share this fixture, whose advance moves the
// fake clock and then drains the event queue, so that work the move makes due has run before the
// next expectation. The clock is declared first, so it exists before the status state and outlives
// it. The question test starts tasks with ask, replies by the id received from the signal and
// awaits the result. The scale and page tests need neither clock nor events and compare plain
// return values with tables.
struct StatusFixture {
    pelko::testing::FakeClock clock;
    StatusManagerState status;
    void advance(std::chrono::milliseconds by) {
        clock.advance(by);
        drainEvents();
    }
};

TEST(StatusManagerState, OneAtATimeEachForThreeSeconds) {
    StatusFixture t;
    EXPECT_FALSE(t.status.showing());
    // The first message shows at once, without an event turn, and the second waits. pending counts
    // only the waiting ones, so it is 1 here and not 2.
    t.status.message(u"first"_s);
    t.status.message(u"second"_s);
    EXPECT_EQ(t.status.currentText(), u"first"_s);
    EXPECT_EQ(t.status.pending(), 1);
    // 2999 ms is the last millisecond of the first message's time; the 1 ms step after it reaches
    // 3000 and brings up the second.
    t.advance(2999ms);
    EXPECT_EQ(t.status.currentText(), u"first"_s);
    t.advance(1ms);
    EXPECT_EQ(t.status.currentText(), u"second"_s);
    // The second message's time counts from when it was shown, not from when it was queued: it
    // runs from 3000 to 6000 ms on the clock.
    t.advance(3000ms);
    EXPECT_FALSE(t.status.showing());
    EXPECT_TRUE(t.status.shownMessages().isEmpty());
}

TEST(StatusManagerState, SwipingAwayShowsTheNextAtOnceAndAWaitingOneCanBeDropped) {
    StatusFixture t;
    t.status.message(u"first"_s);
    t.status.message(u"second"_s);
    t.status.message(u"third"_s);
    t.advance(1000ms);
    // The cancel comes 1000 ms into the first message, and the next one shows without any move of
    // the clock.
    t.status.cancelMessage(t.status.currentId());
    EXPECT_EQ(t.status.currentText(), u"second"_s);
    // The second has its own full 3 s from now.
    t.advance(2999ms);
    // The clock stands at 3999 ms. A timer left over from the first message would have ended at
    // 3000 ms and the third would already be showing.
    EXPECT_EQ(t.status.currentText(), u"second"_s);
    t.status.cancelMessage(u"no such id"_s);
    EXPECT_EQ(t.status.currentText(), u"second"_s);
    t.advance(1ms);
    EXPECT_EQ(t.status.currentText(), u"third"_s);

    bool ran = false;
    t.status.message(u"with action"_s, MessageAction{u"Undo"_s, Closure<void()>([&] { ran = true; })});
    // The new message queued up behind "third", which came up at 4000 ms. This step ends that one
    // at 7000 ms and shows the message with the action.
    t.advance(3000ms);
    EXPECT_EQ(t.status.currentActionLabel(), u"Undo"_s);
    t.status.runAction(t.status.currentId());
    EXPECT_TRUE(ran);
    // Running the action also ends the message: the clock has not moved since it appeared, yet
    // nothing shows.
    EXPECT_FALSE(t.status.showing());
}

// A question reaches the root view once it has attached and its answer goes
// back to the asker; without a view, or when the view goes, the question
// counts as dismissed and never hangs.
TEST(DesktopMessages, QuestionsGoToTheAttachedViewAndAlwaysEnd) {
    DesktopMessages messages;
    QList<int> asked;
    QStringList titles;
    // The id is kept because answer needs it to match a reply to its question.
    QObject::connect(&messages, &DesktopMessages::questionRequested,
                     [&](int id, const QString &title, const QString &, const QString &, const QString &, bool, bool) {
                         asked << id;
                         titles << title;
                     });
    MessageRequest request;
    request.message = u"Delete the profile?"_s;

    EXPECT_FALSE(messages.canAsk());
    // With no view attached the question ends as dismissed and the signal is not emitted, so no id
    // is recorded.
    auto beforeView = messages.ask(request);
    EXPECT_EQ(awaitTask(beforeView), std::nullopt);
    EXPECT_TRUE(asked.isEmpty());

    messages.attachView();
    ASSERT_TRUE(messages.canAsk());
    struct Row {
        QVariant answer;
        std::optional<bool> expected;
    };
    // An invalid QVariant means dismissed and gives nullopt, which the asker can tell apart from
    // an explicit false.
    const Row rows[] = {{QVariant(true), true}, {QVariant(false), false}, {QVariant(), std::nullopt}};
    for (const Row &row : rows) {
        auto asking = messages.ask(request);
        // The signal has to arrive during ask itself, as nothing is awaited before the id is used.
        // This guards last() in the first pass; later passes already hold earlier ids.
        ASSERT_FALSE(asked.isEmpty());
        messages.answer(asked.last(), row.answer);
        EXPECT_EQ(awaitTask(asking), row.expected);
    }
    EXPECT_EQ(titles.last(), u"tip"_s);  // the default title

    auto pending = messages.ask(request);
    messages.answer(asked.last() + 100, QVariant(true));  // an unknown id changes nothing
    messages.detachView();
    // Had the reply with the foreign id been taken, the result would be true. nullopt shows that
    // detaching the view ended the question.
    EXPECT_EQ(awaitTask(pending), std::nullopt);
    EXPECT_FALSE(messages.canAsk());
}

// Notices land on the status line the root view shows.
TEST(DesktopMessages, NoticesShowOnTheStatusLine) {
    pelko::testing::FakeClock clock;
    DesktopMessages messages;
    // A notice with empty text is dropped and does not occupy the status line.
    messages.notify(QString(), std::nullopt);
    EXPECT_FALSE(messages.status()->showing());
    messages.notify(u"Order created"_s, std::nullopt);
    EXPECT_EQ(messages.status()->currentText(), u"Order created"_s);
}

TEST(ThemeManager, TheTextScaleComesFromTheSettingsWhenOnAndStaysWithinBounds) {
    struct Row {
        bool enable;
        double scale;
        double platform;
        double expected;
    };
    // When enabled, the settings' scale wins and is held between 0.8 and 1.4: 2.0 becomes 1.4, 0.5
    // becomes 0.8 and 1.2 passes unchanged. When off, the settings' 2.0 is ignored for the
    // platform's 1.1, and the same upper bound turns a platform scale of 1.6 into 1.4.
    const Row rows[] = {
        {true, 2.0, 1.0, 1.4},  {true, 0.5, 1.0, 0.8},  {true, 1.2, 1.0, 1.2},
        {false, 2.0, 1.1, 1.1}, {false, 1.0, 1.6, 1.4},
    };
    for (const Row &r : rows) {
        ThemeProps props;
        props.textScale = TextScale{r.enable, r.scale};
        EXPECT_DOUBLE_EQ(ThemeManager::textScale(props, r.platform), r.expected) << r.scale << " " << r.platform;
    }
}

TEST(Navigation, ThePagesTheirModesAndWhereEachIsOffered) {
    // With false the logs page is still listed but has no modes, so no window width offers it.
    // With true, as used further down, it joins the wide window's list in last place.
    const QList<NavigationItem> items = Navigation::getItems(false);
    ASSERT_EQ(items.size(), 12);
    QStringList rows;
    for (const NavigationItem &i : items) {
        QStringList modes;
        for (NavigationItemMode m : i.modes) modes.push_back(pelko::enumName(m));
        // An item without modes leaves two spaces in a row, because the join is empty: "proxies
        // article  keep".
        rows.push_back(pelko::enumName(i.label) + u' ' + i.icon + u' ' + modes.join(u',') +
                       (i.keep ? u" keep"_s : u""_s));
    }
    EXPECT_EQ(rows, (QStringList{
                        u"dashboard dashboard mobile,desktop"_s,
                        u"account account_circle mobile,desktop keep"_s,
                        u"store store mobile,desktop keep"_s,
                        u"connections cable desktop,more keep"_s,
                        u"share ios_share desktop,more keep"_s,
                        u"settings settings desktop,more keep"_s,
                        u"proxies article  keep"_s,
                        u"profiles folder  keep"_s,
                        u"requests view_timeline  keep"_s,
                        u"logs terminal  keep"_s,
                        u"tools category mobile keep"_s,
                        u"resources storage  keep"_s,
                    }));
    const auto labels = [](const QList<NavigationItem> &list) {
        QStringList out;
        for (const NavigationItem &i : list) out.push_back(pelko::enumName(i.label));
        return out;
    };
    // Narrow window: the bottom bar; wide window: the rail, logs only when asked for.
    EXPECT_EQ(labels(NavigationStateExt::currentItems(items, 600)),
              (QStringList{u"dashboard"_s, u"account"_s, u"store"_s, u"tools"_s}));
    // The six labels are the items with desktop among their modes, in list order; the four at
    // width 600 are those with mobile. An item with several modes, such as store, appears at both
    // widths.
    EXPECT_EQ(labels(NavigationStateExt::currentItems(items, 760)),
              (QStringList{u"dashboard"_s, u"account"_s, u"store"_s, u"connections"_s, u"share"_s, u"settings"_s}));
    EXPECT_EQ(labels(NavigationStateExt::currentItems(Navigation::getItems(true), 760)).last(), u"logs"_s);
    // A page the rail does not offer selects the first destination.
    EXPECT_EQ(NavigationStateExt::currentIndex(NavigationStateExt::currentItems(items, 760), PageLabel::proxies), 0);
}

}  // namespace
