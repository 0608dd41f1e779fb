// Every page the home screen's rail, bar and lists open, in English and in
// Persian: each text a sighted user reads there is heard by a screen reader,
// from its own node or from the nearest node above it. The Devices page once
// drew its device names and the store its "No orders" outside the tree.

#include "dashboard/program_look.h"
#include "home_rig.h"
#include "list_rows.h"
#include "shown_checkin.h"
#include "state/global_state.h"

#include "support/accessible_tree.h"
#include "support/qt_tree_path.h"
#include "support/quick_heard.h"
#include "support/quick_motion.h"
#include "support/quick_ring.h"
#include "support/quick_view.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace page_heard {

struct Page {
    PageLabel label;
    const char *view;
};

// The card's backend and the look outlive the view that shows them.
struct LookFirst {
    explicit LookFirst() { pelko::testing::a11y::activate(); }
    ShownCheckin checkin;
};

struct HeardRig : LookFirst, HomeRig {
    HeardRig(QSize size, const QString &language)
        : HomeRig(size, {}, nullptr, &checkin), look(std::make_unique<ProgramLook>(f.c())) {
        look->language(language);
        GlobalState &global = f.ctl().global();
        global.dataStuckHint.set(true);
        global.enhancedHint.set(true);
        showUrl(QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_SCOPED_HOME)));
    }
    ~HeardRig() {
        view.setSource({});
        look.reset();
    }
    QQuickItem *open(const page_heard::Page &page) {
        f.c().app.currentPageLabelProvider.set(page.label);
        const QString name = QString::fromLatin1(page.view);
        const auto shown = [&] {
            const QQuickItem *item = find(name);
            return item && item->isVisible();
        };
        const bool atRest = wait([&] { return shown() && !pelko::testing::quick::inMotion(view); });
        return atRest ? find(name) : nullptr;
    }
    std::unique_ptr<ProgramLook> look;
};

void expectHeard(const QQuickItem &part) {
    const QStringList unheard = pelko::testing::quick::unheardTexts(part);
    EXPECT_TRUE(unheard.isEmpty()) << part.objectName().toStdString() << "\n" << unheard.join(u'\n').toStdString();
}

// The controls below `part` that Tab stops at whose ring, once Tab puts the
// keyboard there and the page scrolled it into view, does not stand out
// against what is behind it.
QStringList faintRings(HomeRig &rig, QQuickItem &part) {
    QList<QQuickItem *> controls;
    QList<QQuickItem *> pending{&part};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (!item->isVisible() || qFuzzyIsNull(item->opacity())) continue;
        if (item->activeFocusOnTab() && item->isEnabled()) controls.append(item);
        pending.append(item->childItems());
    }
    QStringList out;
    for (QQuickItem *control : controls) {
        pelko::testing::quick::focusFromKeyboard(rig.view, *control);
        rig.arrive();
        // Below the window's edge: the scene has no root view to scroll the
        // page to the keyboard, and nothing of it is drawn.
        const QRectF place = control->mapRectToScene(control->boundingRect());
        if (!QRectF(QPointF(0, 0), rig.view.size()).contains(place)) continue;
        const pelko::testing::quick::RingLook look = pelko::testing::quick::ringLook(rig.view, *control);
        if (!look.seen())
            out.append((control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className())
                                                        : control->objectName()) +
                       u": "_s + look.describe());
    }
    return out;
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
        const QStringList faint = page_heard::faintRings(rig, *page);
        EXPECT_TRUE(faint.isEmpty()) << faint.join(u'\n').toStdString();
    }
}
