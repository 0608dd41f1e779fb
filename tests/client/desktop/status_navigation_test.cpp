// The shell's status messages (one at a time, 3 s each, swiped away early)
// and the home view's page list.

#include "common/navigation.h"
#include "manager/shell/status_manager.h"
#include "manager/shell/theme_manager.h"
#include "models/state/navigation_state.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

struct StatusFixture {
    pelko::testing::FakeClock clock;
    StatusMessages status;
    void advance(std::chrono::milliseconds by) {
        clock.advance(by);
        drainEvents();
    }
};

TEST(StatusMessages, OneAtATimeEachForThreeSeconds) {
    StatusFixture t;
    EXPECT_FALSE(t.status.showing());
    t.status.message(u"first"_s);
    t.status.message(u"second"_s);
    EXPECT_EQ(t.status.currentText(), u"first"_s);
    EXPECT_EQ(t.status.waiting(), 1);
    t.advance(2999ms);
    EXPECT_EQ(t.status.currentText(), u"first"_s);
    t.advance(1ms);
    EXPECT_EQ(t.status.currentText(), u"second"_s);
    t.advance(3000ms);
    EXPECT_FALSE(t.status.showing());
    EXPECT_TRUE(t.status.shownMessages().isEmpty());
}

TEST(StatusMessages, SwipingAwayShowsTheNextAtOnceAndAWaitingOneCanBeDropped) {
    StatusFixture t;
    t.status.message(u"first"_s);
    t.status.message(u"second"_s);
    t.status.message(u"third"_s);
    t.advance(1000ms);
    t.status.cancelMessage(t.status.currentId());
    EXPECT_EQ(t.status.currentText(), u"second"_s);
    // The second has its own full 3 s from now.
    t.advance(2999ms);
    EXPECT_EQ(t.status.currentText(), u"second"_s);
    t.status.cancelMessage(u"no such id"_s);
    EXPECT_EQ(t.status.currentText(), u"second"_s);
    t.advance(1ms);
    EXPECT_EQ(t.status.currentText(), u"third"_s);

    bool ran = false;
    t.status.message(u"with action"_s, MessageAction{u"Undo"_s, Closure<void()>([&] { ran = true; })});
    t.advance(3000ms);
    EXPECT_EQ(t.status.currentActionLabel(), u"Undo"_s);
    t.status.runAction(t.status.currentId());
    EXPECT_TRUE(ran);
    EXPECT_FALSE(t.status.showing());
}

TEST(ThemeManager, TheTextScaleComesFromTheSettingsWhenOnAndStaysWithinBounds) {
    struct Row {
        bool enable;
        double scale;
        double platform;
        double expected;
    };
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
    const QList<NavigationItem> items = Navigation::getItems(false);
    ASSERT_EQ(items.size(), 12);
    QStringList rows;
    for (const NavigationItem &i : items) {
        QStringList modes;
        for (NavigationItemMode m : i.modes) modes.push_back(pelko::enumName(m));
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
    EXPECT_EQ(labels(NavigationStateExt::currentItems(items, 760)),
              (QStringList{u"dashboard"_s, u"account"_s, u"store"_s, u"connections"_s, u"share"_s, u"settings"_s}));
    EXPECT_EQ(labels(NavigationStateExt::currentItems(Navigation::getItems(true), 760)).last(), u"logs"_s);
    // A page the rail does not offer selects the first destination.
    EXPECT_EQ(NavigationStateExt::currentIndex(NavigationStateExt::currentItems(items, 760), PageLabel::proxies), 0);
}

}  // namespace
