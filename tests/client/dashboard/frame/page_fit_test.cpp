// Every home page at the window's size, at the text scales a user can pick,
// with every optional card of the dashboard shown (check-in, both banners):
// what it holds fits or scrolls into view. The dashboard once pushed its
// traffic figures off the bottom of a 760 px window and did not scroll.

#include "home_rig.h"
#include "state/global_state.h"
#include "shown_checkin.h"
#include "widgets/theme.h"

#include "support/quick_fit.h"
#include "support/quick_motion.h"
#include "support/quick_view.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct Page {
    PageLabel label;
    const char *view;
};

// The card's backend outlives the view that shows the card.
struct CheckinFirst {
    ShownCheckin checkin;
};

struct FitRig : CheckinFirst, HomeRig {
    FitRig(QSize size, double scale) : HomeRig(size, {}, nullptr, &checkin) {
        f.c().config.themeSettingProvider.update([scale](ThemeProps p) {
            p.textScale.enable = true;
            p.textScale.scale = scale;
            return p;
        });
        EXPECT_TRUE(wait([scale] { return qFuzzyCompare(Theme::instance().textScaleFactor(), scale); }));
        GlobalState &global = f.ctl().global();
        global.dataStuckHint.set(true);
        global.enhancedHint.set(true);
        show(u"HomePage.qml"_s);
    }
    // The page once built, shown and at rest, every card in; found again
    // after the wait, since a page left behind goes while another comes.
    QQuickItem *open(const Page &page) {
        f.c().app.currentPageLabelProvider.set(page.label);
        const QString name = QString::fromLatin1(page.view);
        const auto shown = [&] {
            const QQuickItem *item = find(name);
            return item && item->isVisible();
        };
        wait(shown);
        if (page.label == PageLabel::dashboard) wait([this] { return shownCard(); });
        wait([&] { return shown() && !pelko::testing::quick::inMotion(view); });
        return shown() ? find(name) : nullptr;
    }
    bool shownCard() const {
        const QQuickItem *card = find(u"dailyCheckinCard"_s);
        return card && card->property("shown").toBool() && card->height() > 40;
    }
};

}  // namespace

TEST(PageFit, EveryHomePageFitsOrScrollsAtEachTextScaleWithEveryCardShown) {
    // The pages each layout offers in its rail or bar.
    const std::vector<Page> wide = {
        {PageLabel::dashboard, "dashboardView"}, {PageLabel::account, "accountView"},
        {PageLabel::store, "storeView"},         {PageLabel::connections, "connectionsView"},
        {PageLabel::share, "shareView"},         {PageLabel::settings, "settingsView"}};
    const std::vector<Page> narrow = {{PageLabel::dashboard, "dashboardView"},
                                      {PageLabel::account, "accountView"},
                                      {PageLabel::store, "storeView"},
                                      {PageLabel::tools, "toolsView"}};
    for (const auto &[size, pages] : {std::pair{QSize(760, 760), wide}, std::pair{QSize(480, 760), narrow}}) {
        for (const double scale : {1.0, 1.4}) {
            FitRig rig(size, scale);
            ASSERT_EQ(rig.view.status(), QQuickView::Ready);
            for (const Page &page : pages) {
                SCOPED_TRACE(std::string(page.view) + " at " + std::to_string(size.width()) + " px, scale " +
                             std::to_string(scale));
                QQuickItem *item = rig.open(page);
                ASSERT_NE(item, nullptr);
                if (page.label == PageLabel::dashboard) {
                    ASSERT_TRUE(rig.shownCard());
                    for (const char *banner : {"dataStuckHintBanner", "enhancedHintBanner"}) {
                        const QQuickItem *b = rig.find(QString::fromLatin1(banner));
                        ASSERT_TRUE(b && b->isVisible() && b->height() > 0) << banner;
                    }
                }
                const QStringList cut = pelko::testing::quick::cutOff(*item);
                EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
            }
        }
    }
}

// The pages the settings list opens, at the largest text: each fits or
// scrolls too.
TEST(PageFit, EverySettingsPageFitsOrScrollsAtTheLargestText) {
    FitRig rig(QSize(760, 760), 1.4);
    ASSERT_EQ(rig.view.status(), QQuickView::Ready);
    ASSERT_NE(rig.open({PageLabel::settings, "settingsView"}), nullptr);
    // Every row the list shows that opens a page (the language row opens a dialog).
    QStringList names;
    QList<QQuickItem *> pending{rig.view.rootObject()};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        if (item->isVisible() && item->objectName().startsWith(u"settingsRow_"_s) &&
            item->objectName() != u"settingsRow_language"_s)
            names.append(item->objectName());
        pending.append(item->childItems());
    }
    ASSERT_GE(names.size(), 3) << names.join(u", "_s).toStdString();
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QQuickItem *row = nullptr;
        ASSERT_TRUE(rig.wait([&] {
            row = pelko::testing::quick::findItem(rig.view.rootObject(), name, true);
            return row != nullptr && !pelko::testing::quick::inMotion(rig.view);
        }));
        QMetaObject::invokeMethod(row, "tap");
        QQuickItem *stack = nullptr;
        QQuickItem *page = nullptr;
        ASSERT_TRUE(rig.wait([&] {
            stack = row->parentItem();
            while (stack && !stack->property("isNavigator").toBool()) stack = stack->parentItem();
            page = stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
            return page && page->objectName() != u"settingsView"_s && !pelko::testing::quick::inMotion(rig.view);
        }));
        const QStringList cut = pelko::testing::quick::cutOff(*page);
        EXPECT_TRUE(cut.isEmpty()) << page->objectName().toStdString() << "\n" << cut.join(u'\n').toStdString();
        QMetaObject::invokeMethod(stack, "back");
        ASSERT_TRUE(rig.wait(
            [&] { return stack->property("depth").toInt() == 1 && !pelko::testing::quick::inMotion(rig.view); }));
    }
}
