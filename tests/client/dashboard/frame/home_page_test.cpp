// The home screen in a real view over an application controller: the pager
// follows the current page, builds a page when it first comes into view and
// drops the dashboard when it is left, a page no layout offers leaves it where it is, the narrow layout's navigation bar
// changes the page, the back action asks the window to close, the keyboard stays on the
// tools list while a page closes, and each page builds with only its own object.

#include "home_rig.h"
#include "common/desktop_hooks/navigation.h"
#include "common/enum_meta.h"
#include "views/settings/settings_list_model.h"
#include "views/sidebar/sidebar_state.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlExpression>
#include <QTest>

#include "support/quick_motion.h"
#include "support/quick_view.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct HomeView : HomeRig {
    explicit HomeView(QSize size = {760, 760}) : HomeRig(size) { show(u"HomePage.qml"_s); }
    // The view a page slot loaded, or null while it has none.
    QQuickItem *pageOf(const QString &label) const {
        const QString name = label == u"dashboard"_s  ? u"dashboardView"_s
                             : label == u"settings"_s ? u"settingsView"_s
                             : label == u"account"_s  ? u"accountView"_s
                             : label == u"store"_s    ? u"storeView"_s
                                                      : u"pagePlaceholder_"_s + label;
        return below(find(u"page_"_s + label), name);
    }
};

}  // namespace

TEST(HomePage, ThePagerFollowsTheCurrentPageAndStaysForAPageNoLayoutOffers) {
    HomeView h;
    ASSERT_EQ(h.view.status(), QQuickView::Ready);
    QQuickItem *pager = h.find(u"homePager"_s);
    ASSERT_NE(pager, nullptr);
    ASSERT_TRUE(h.wait([&] { return h.pageOf(u"dashboard"_s) != nullptr; }));
    EXPECT_EQ(pager->property("shownIndex").toInt(), 0);

    QQuickItem *dashboard = h.pageOf(u"dashboard"_s);
    ASSERT_NE(dashboard, nullptr);
    h.f.c().app.currentPageLabelProvider.set(PageLabel::store);
    ASSERT_TRUE(h.wait([&] { return pager->property("shownIndex").toInt() == 2; }));
    EXPECT_NE(h.pageOf(u"store"_s), nullptr);
    // The dashboard is not kept: it is gone while another page shows.
    ASSERT_TRUE(h.wait([&] { return h.pageOf(u"dashboard"_s) == nullptr; }));

    // No layout offers the proxies page: the pager stays on the store.
    h.f.c().app.currentPageLabelProvider.set(PageLabel::proxies);
    h.arrive();
    EXPECT_EQ(pager->property("shownIndex").toInt(), 2);
    EXPECT_NE(h.pageOf(u"store"_s), nullptr);

    // The account page is kept while out of view.
    h.f.c().app.currentPageLabelProvider.set(PageLabel::account);
    ASSERT_TRUE(h.wait([&] { return pager->property("shownIndex").toInt() == 1; }));
    h.f.c().app.currentPageLabelProvider.set(PageLabel::settings);
    ASSERT_TRUE(h.wait([&] { return h.pageOf(u"settings"_s) != nullptr; }));
    EXPECT_NE(h.pageOf(u"account"_s), nullptr);
}

// Every page built at start would keep the views of pages the user never
// opens in memory, and run their first fetches at start.
TEST(HomePage, AKeptPageIsBuiltWhenItFirstComesIntoViewAndStaysOnceBuilt) {
    HomeView h;
    ASSERT_EQ(h.view.status(), QQuickView::Ready);
    ASSERT_TRUE(h.wait([&] { return h.pageOf(u"dashboard"_s) != nullptr; }));
    for (const QString &label : {u"account"_s, u"store"_s}) {
        ASSERT_NE(h.find(u"page_"_s + label), nullptr) << label.toStdString();
        EXPECT_EQ(h.pageOf(label), nullptr) << label.toStdString() << " was built before it was shown";
    }

    h.f.c().app.currentPageLabelProvider.set(PageLabel::store);
    ASSERT_TRUE(h.wait([&] { return h.pageOf(u"store"_s) != nullptr; }));
    EXPECT_EQ(h.pageOf(u"account"_s), nullptr);
    QQuickItem *store = h.pageOf(u"store"_s);
    h.f.c().app.currentPageLabelProvider.set(PageLabel::dashboard);
    ASSERT_TRUE(h.wait([&] { return h.pageOf(u"dashboard"_s) != nullptr; }));
    // The same view, not one built again.
    EXPECT_EQ(h.pageOf(u"store"_s), store);
}

TEST(HomePage, TheNarrowLayoutsBarChangesThePageAndTheWideOnesHaveNone) {
    HomeView wide;
    ASSERT_EQ(wide.view.status(), QQuickView::Ready);
    QQuickItem *wideBar = wide.find(u"homeNavigationBar"_s);
    ASSERT_NE(wideBar, nullptr);
    EXPECT_TRUE(wide.wait([&] { return !wideBar->isVisible(); }));

    HomeView narrow({480, 760});
    ASSERT_TRUE(narrow.wait([&] { return narrow.find(u"navigationBarEntry_3"_s) != nullptr; }));
    QQuickItem *bar = narrow.find(u"homeNavigationBar"_s);
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->height(), 72);
    QQuickItem *store = narrow.find(u"navigationBarEntry_2"_s);
    narrow.arrive();
    const QPointF centre = store->mapToScene({store->width() / 2, store->height() / 2});
    QTest::mouseClick(&narrow.view, Qt::LeftButton, {}, centre.toPoint());
    ASSERT_TRUE(narrow.wait([&] { return narrow.f.c().app.currentPageLabelProvider.value() == PageLabel::store; }));
}

TEST(HomePage, BackOnAPageWithNothingOpenAsksTheWindowToClose) {
    HomeView h;
    ASSERT_EQ(h.view.status(), QQuickView::Ready);
    h.arrive();
    // Before the controller is attached, the shell's close exits.
    QMetaObject::invokeMethod(h.view.rootObject(), "back");
    EXPECT_EQ(h.shell.closes, 1);
}

// The narrow layout's rows open their pages out of themselves: the tools
// list's theme row grows into the theme page over the home route, and back
// shrinks it into the row again. The wide layouts push the page as it is.
TEST(HomePage, TheNarrowLayoutsRowsOpenTheirPagesOutOfTheRow) {
    for (const bool narrow : {true, false}) {
        SCOPED_TRACE(narrow ? "narrow" : "wide");
        HomeView h(narrow ? QSize(480, 760) : QSize(760, 760));
        ASSERT_EQ(h.view.status(), QQuickView::Ready);
        h.f.c().app.currentPageLabelProvider.set(narrow ? PageLabel::tools : PageLabel::settings);
        QQuickItem *row = nullptr;
        ASSERT_TRUE(h.wait([&] {
            row = pelko::testing::quick::findItem(h.view.rootObject(), u"settingsRow_theme"_s, true);
            return row != nullptr && !pelko::testing::quick::inMotion(h.view);
        }));
        const QPointF centre = row->mapToScene({row->width() / 2, row->height() / 2});
        QTest::mouseClick(&h.view, Qt::LeftButton, {}, centre.toPoint());
        QQuickItem *theme = nullptr;
        ASSERT_TRUE(h.wait([&] { return (theme = h.find(u"themeView"_s)) != nullptr; }));
        QQuickItem *route = h.find(u"containerRoute"_s);
        EXPECT_EQ(route != nullptr, narrow);
        if (!narrow) continue;
        EXPECT_TRUE(route->isAncestorOf(theme));
        EXPECT_EQ(h.find(u"homeRoute"_s)->property("depth").toInt(), 2);
        ASSERT_TRUE(h.wait([&] { return row->opacity() == 0; }));

        QMetaObject::invokeMethod(h.view.rootObject(), "back");
        ASSERT_TRUE(h.wait([&] { return h.find(u"containerRoute"_s) == nullptr; }));
        EXPECT_EQ(h.find(u"homeRoute"_s)->property("depth").toInt(), 1);
        EXPECT_EQ(row->opacity(), 1);
    }
}

// A page closed from the keyboard gives the keyboard back to its row as the
// close begins; a row the user moves to while the page still shrinks back
// keeps it, even with its key half pressed as the page goes, and opens.
TEST(HomePage, TheKeyboardIsOnTheToolsListFromTheStartOfAClose) {
    HomeView h(QSize(480, 760));
    ASSERT_EQ(h.view.status(), QQuickView::Ready);
    h.f.c().app.currentPageLabelProvider.set(PageLabel::tools);
    const auto rowControl = [&](const QString &name) -> QQuickItem * {
        QQuickItem *row = pelko::testing::quick::findItem(h.view.rootObject(), name, true);
        return row ? HomeRig::below(row, u"listItemArea"_s) : nullptr;
    };
    QQuickItem *theme = nullptr;
    QQuickItem *backup = nullptr;
    ASSERT_TRUE(h.wait([&] {
        theme = rowControl(u"settingsRow_theme"_s);
        backup = rowControl(u"settingsRow_backupAndRestore"_s);
        return theme && backup && !pelko::testing::quick::inMotion(h.view);
    }));
    theme->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&h.view, Qt::Key_Space);
    QQuickItem *page = nullptr;
    ASSERT_TRUE(h.wait([&] {
        page = h.find(u"themeView"_s);
        return page && page->isAncestorOf(h.view.activeFocusItem()) && !pelko::testing::quick::inMotion(h.view);
    }));

    QTest::keyClick(&h.view, Qt::Key_Escape);
    ASSERT_NE(h.find(u"containerRoute"_s), nullptr) << "the page is still shrinking back";
    EXPECT_EQ(h.view.activeFocusItem(), theme) << "the row has the keyboard as its page begins to close";
    backup->forceActiveFocus(Qt::OtherFocusReason);
    QTest::keyPress(&h.view, Qt::Key_Space);
    ASSERT_TRUE(h.wait([&] { return h.find(u"homeRoute"_s)->property("depth").toInt() == 1; }));
    EXPECT_EQ(h.view.activeFocusItem(), backup) << "the row the user moved to keeps the keyboard";
    QTest::keyRelease(&h.view, Qt::Key_Space);
    EXPECT_TRUE(h.wait([&] {
        QQuickItem *route = h.find(u"containerRoute"_s);
        return route && HomeRig::below(route, u"backupAndRestoreView"_s) != nullptr;
    })) << "the row's page opens";
}

// Each page, the navigation's and the settings lists' rows', builds with its
// own object as its name picks it: a name that picked another screen's object
// would leave the page's typed property unset and the page unbuilt. The rig
// has no account or store services, so those pages build with nothing.
TEST(HomePage, EveryPageBuildsWithTheObjectItsNamePicks) {
    HomeRig h;
    struct Named {
        QString page;
        QString view;
    };
    QList<Named> pages;
    for (const NavigationItem &item : Navigation::getItems(true))
        pages.append({pelko::enumName(item.label), SettingsListModel::viewFile(item.builder)});
    // The rows the settings and tools lists open, with their views.
    pages += QList<Named>{{u"theme"_s, u"ThemeView.qml"_s},
                          {u"backupAndRestore"_s, u"BackupAndRestoreView.qml"_s},
                          {u"hotkeys"_s, u"HotKeyView.qml"_s},
                          {u"application"_s, u"ApplicationSettingView.qml"_s},
                          {u"devices"_s, u"DeviceManagementView.qml"_s},
                          {u"rescue"_s, u"RescueImportView.qml"_s},
                          {u"runtimeLog"_s, u"LogsView.qml"_s},
                          {u"developer"_s, u"DeveloperView.qml"_s},
                          {u"about"_s, u"AboutView.qml"_s}};
    const QStringList absent = {u"account"_s, u"store"_s, u"devices"_s, u"rescue"_s};
    for (const Named &named : pages) {
        SCOPED_TRACE(QString(named.page + u" in "_s + named.view).toStdString());
        QObject *own = h.screens->pageServices(named.page);
        EXPECT_EQ(own == nullptr, absent.contains(named.page));
        QQmlComponent component(h.view.engine(), QUrl(u"qrc:/qt/qml/Pelko/App/"_s + named.view));
        std::unique_ptr<QObject> page(
            component.createWithInitialProperties({{u"appState"_s, QVariant::fromValue(&h.state)},
                                                   {u"services"_s, QVariant::fromValue(own)},
                                                   {u"page"_s, named.page},
                                                   {u"label"_s, named.page}}));
        ASSERT_NE(page, nullptr) << component.errorString().toStdString();
        EXPECT_EQ(page->property("services").value<QObject *>(), own);
    }
}

// The objects the frame and the settings rows hand out stay the program's:
// taken by a script and let go, they outlive the script engine's collector.
TEST(HomePage, WhatAPageIsHandedOutlivesTheScriptCollector) {
    HomeView h;
    ASSERT_EQ(h.view.status(), QQuickView::Ready);
    for (const QString &reach :
         {u"home.pageServices('logs')"_s, u"home.pageServices('settings').pageServices('theme')"_s}) {
        SCOPED_TRACE(reach.toStdString());
        QPointer<QObject> handed;
        {
            QQmlExpression take(qmlContext(h.view.rootObject()), h.view.rootObject(), reach);
            handed = take.evaluate().value<QObject *>();
            ASSERT_FALSE(take.hasError()) << take.error().toString().toStdString();
        }
        ASSERT_NE(handed, nullptr);
        h.view.engine()->collectGarbage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_NE(handed, nullptr);
    }
}
