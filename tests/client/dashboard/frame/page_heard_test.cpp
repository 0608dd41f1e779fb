// Every page the home screen's rail, bar and lists open, in English and in
// Persian: each text a sighted user reads there is heard by a screen reader,
// from its own node or from the nearest node above it. The Devices page once
// drew its device names and the store its "No orders" outside the tree.

#include "page_look.h"

#include "support/quick_heard.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace page_heard {

using page_look::Page;
using HeardRig = page_look::LookRig;

void expectHeard(const QQuickItem &part) {
    const QStringList unheard = pelko::testing::quick::unheardTexts(part);
    EXPECT_TRUE(unheard.isEmpty()) << part.objectName().toStdString() << "\n" << unheard.join(u'\n').toStdString();
}

}  // namespace page_heard

TEST(PageHeard, EveryTextOfTheHomePagesIsHeardInEachLanguage) {
    const std::vector<page_heard::Page> wide = {
        {PageLabel::dashboard, "dashboardView"}, {PageLabel::account, "accountView"},
        {PageLabel::store, "storeView"},         {PageLabel::connections, "connectionsView"},
        {PageLabel::share, "shareView"},         {PageLabel::settings, "settingsView"}};
    const std::vector<page_heard::Page> narrow = {{PageLabel::tools, "toolsView"}};
    for (const QString &language : {u"en"_s, u"fa"_s}) {
        for (const auto &[size, pages] : {std::pair{QSize(760, 760), wide}, std::pair{QSize(480, 760), narrow}}) {
            page_heard::HeardRig rig(size, language);
            ASSERT_EQ(rig.view.status(), QQuickView::Ready);
            for (const page_heard::Page &page : pages) {
                SCOPED_TRACE(std::string(page.view) + " in " + language.toStdString());
                QQuickItem *item = rig.open(page);
                ASSERT_NE(item, nullptr);
                page_heard::expectHeard(*item);
            }
        }
    }
}

// The pages the settings and tools lists push.
TEST(PageHeard, EveryTextOfThePagesTheListsOpenIsHeardInEachLanguage) {
    const std::pair<QSize, page_heard::Page> lists[] = {{QSize(760, 760), {PageLabel::settings, "settingsView"}},
                                                        {QSize(480, 760), {PageLabel::tools, "toolsView"}}};
    for (const QString &language : {u"en"_s, u"fa"_s}) {
        for (const auto &[size, list] : lists) {
            SCOPED_TRACE(std::string(list.view) + " in " + language.toStdString());
            page_heard::HeardRig rig(size, language);
            ASSERT_EQ(rig.view.status(), QQuickView::Ready);
            ASSERT_NE(rig.open(list), nullptr);
            const QStringList names = list_rows::shown(rig.view.rootObject());
            ASSERT_GE(names.size(), 3);
            for (const QString &name : names) {
                if (name == u"settingsRow_language"_s) continue;
                SCOPED_TRACE(name.toStdString());
                QQuickItem *row = list_rows::tap(rig, name);
                ASSERT_NE(row, nullptr);
                QQuickItem *stack = nullptr;
                QQuickItem *page = list_rows::pushed(rig, row, list.view, stack);
                ASSERT_NE(page, nullptr);
                page_heard::expectHeard(*page);
                ASSERT_TRUE(list_rows::back(rig, stack));
            }
        }
    }
}

// Every control of the dashboard, both banners shown, in light and dark:
// Tab puts a ring on it that stands at least 3:1 against what is behind it
// (the banner's buttons once drew theirs in a colour of the banner's own).
TEST(PageHeard, EveryControlOfTheDashboardShowsARingThatStandsOut) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        page_heard::HeardRig rig({760, 760}, u"en"_s);
        rig.look->brightness(dark);
        ASSERT_EQ(rig.view.status(), QQuickView::Ready);
        QQuickItem *page = rig.open({PageLabel::dashboard, "dashboardView"});
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(rig.wait([&] {
            const QQuickItem *banner = rig.find(u"enhancedHintBanner"_s);
            return banner && banner->height() > 40 && !pelko::testing::quick::inMotion(rig.view);
        }));
        const QStringList faint = page_look::faintRings(rig, *page);
        EXPECT_TRUE(faint.isEmpty()) << faint.join(u'\n').toStdString();
    }
}
