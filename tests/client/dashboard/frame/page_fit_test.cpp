// Every home page at the window's size, at the text scales a user can pick,
// with every optional card of the dashboard shown (check-in, both banners),
// the pages the settings and tools lists push, and the dialogs and sheets
// over them: what each holds fits or scrolls into view. The dashboard once
// pushed its traffic figures off the bottom of a 760 px window and did not
// scroll.

#include "home_rig.h"
#include "list_rows.h"
#include "state/global_state.h"
#include "shown_checkin.h"
#include "widgets/status_manager.h"
#include "widgets/theme.h"

#include "support/quick_fit.h"
#include "support/quick_motion.h"
#include "support/qt_tree_path.h"
#include "support/quick_view.h"

#include <QElapsedTimer>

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
        // With the application's dialog host over it, as the root view has it.
        showUrl(QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_SCOPED_HOME)));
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
        const bool atRest = wait([&] { return shown() && !pelko::testing::quick::inMotion(view); });
        return atRest ? find(name) : nullptr;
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
                const QStringList crossed = pelko::testing::quick::overlapping(*item);
                EXPECT_TRUE(crossed.isEmpty()) << crossed.join(u'\n').toStdString();
            }
        }
    }
}

namespace {

// What of `part` (a dialog, a sheet, a page over the list) a user cannot
// reach in the window, and its controls that cover each other (at large
// text the share dialog's "Open in browser" once lay over "Copy link").
QStringList cutInWindow(FitRig &rig, const QQuickItem &part) {
    return pelko::testing::quick::cutOff(*rig.view.contentItem(), part) + pelko::testing::quick::overlapping(part);
}

// The dialog last opened on the window's dialog host once it is at rest; null
// when none opened or it never came to rest.
QQuickItem *openedDialog(FitRig &rig, QQuickItem *context) {
    QQuickItem *host = ViewContext::dialogHostFor(context);
    if (!host) return nullptr;
    QQuickItem *dialog = nullptr;
    const bool atRest = rig.wait([&] {
        dialog = host->property("openCount").toInt() > 0 ? host->property("lastDialog").value<QQuickItem *>() : nullptr;
        return dialog && dialog->isVisible() && !pelko::testing::quick::inMotion(rig.view);
    });
    return atRest ? dialog : nullptr;
}

void closeDialog(FitRig &rig, QQuickItem *context, QQuickItem *dialog) {
    QQuickItem *host = ViewContext::dialogHostFor(context);
    QMetaObject::invokeMethod(dialog, "done", Q_ARG(QVariant, QVariant()));
    const bool closed = rig.wait([&] { return host->property("openCount").toInt() == 0; });
    EXPECT_TRUE(closed) << "open: " << host->property("openCount").toInt()
                        << ", moving: " << pelko::testing::quick::inMotion(rig.view);
}

}  // namespace

// The pages the settings list (wide) and the tools list (narrow) open, at
// each text scale: each fits or scrolls too, and so does the dialog of the
// language row.
TEST(PageFit, EveryPageTheListsOpenFitsOrScrollsAtEachTextScale) {
    const std::pair<QSize, Page> lists[] = {{QSize(760, 760), {PageLabel::settings, "settingsView"}},
                                            {QSize(480, 760), {PageLabel::tools, "toolsView"}}};
    for (const auto &[size, list] : lists) {
        for (const double scale : {1.0, 1.4}) {
            SCOPED_TRACE(std::string(list.view) + " at " + std::to_string(size.width()) + " px, scale " +
                         std::to_string(scale));
            FitRig rig(size, scale);
            ASSERT_EQ(rig.view.status(), QQuickView::Ready);
            ASSERT_NE(rig.open(list), nullptr);
            const QStringList names = list_rows::shown(rig.view.rootObject());
            ASSERT_GE(names.size(), 3) << names.join(u", "_s).toStdString();
            for (const QString &name : names) {
                SCOPED_TRACE(name.toStdString());
                QQuickItem *row = list_rows::tap(rig, name);
                ASSERT_NE(row, nullptr);
                if (name == u"settingsRow_language"_s) {
                    QQuickItem *dialog = openedDialog(rig, row);
                    ASSERT_NE(dialog, nullptr);
                    const QStringList cut = cutInWindow(rig, *dialog);
                    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
                    closeDialog(rig, row, dialog);
                    continue;
                }
                QQuickItem *stack = nullptr;
                QQuickItem *page = list_rows::pushed(rig, row, list.view, stack);
                ASSERT_NE(page, nullptr);
                const QStringList cut =
                    pelko::testing::quick::cutOff(*page) + pelko::testing::quick::overlapping(*page);
                EXPECT_TRUE(cut.isEmpty()) << page->objectName().toStdString() << "\n" << cut.join(u'\n').toStdString();
                ASSERT_TRUE(list_rows::back(rig, stack));
            }
        }
    }
}

// The dashboard's dialogs and sheets (the language picker, the share and
// link sheets, the connect flow's sheet, a dialog in the wide layout) at each
// layout and text scale: what they hold fits the window or scrolls into view,
// and no two of their controls cover each other.
TEST(PageFit, TheDashboardsDialogsAndSheetsFitOrScrollAtEachTextScale) {
    for (const QSize size : {QSize(760, 760), QSize(480, 760)}) {
        for (const double scale : {1.0, 1.4}) {
            SCOPED_TRACE(std::to_string(size.width()) + " px, scale " + std::to_string(scale));
            FitRig rig(size, scale);
            ASSERT_EQ(rig.view.status(), QQuickView::Ready);
            QQuickItem *dashboard = rig.open({PageLabel::dashboard, "dashboardView"});
            ASSERT_NE(dashboard, nullptr);
            for (const char *opener : {"dashboardLanguage", "dashboardShare", "dashboardTelegram"}) {
                SCOPED_TRACE(opener);
                QQuickItem *button = rig.find(QString::fromLatin1(opener));
                ASSERT_NE(button, nullptr);
                QMetaObject::invokeMethod(button, "clicked");
                QQuickItem *dialog = openedDialog(rig, button);
                ASSERT_NE(dialog, nullptr);
                const QStringList cut = cutInWindow(rig, *dialog);
                EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
                closeDialog(rig, button, dialog);
            }
            // The connect flow's steps: a sheet when narrow, a dialog when wide.
            QQuickItem *time = rig.find(u"connectionTime"_s);
            ASSERT_NE(time, nullptr);
            QVariant shown;
            QMetaObject::invokeMethod(time, "showConnectFlowSheet", Q_RETURN_ARG(QVariant, shown));
            const QString name = size.width() < 600 ? u"connectFlowSheet"_s : u"connectFlowDialog"_s;
            // At rest once it stands still for a few looks (its spinner keeps
            // the window in motion).
            QQuickItem *flow = nullptr;
            QPointF last(-1, -1);
            QElapsedTimer still;
            ASSERT_TRUE(rig.wait([&] {
                flow = pelko::testing::quick::findItem(rig.view.contentItem(), name, true);
                if (!flow) return false;
                const QPointF at = flow->mapToScene(QPointF(0, 0));
                if (at != last || !still.isValid()) still.start();
                last = at;
                return still.elapsed() >= 500;
            }));
            const QStringList cut = cutInWindow(rig, *flow);
            EXPECT_TRUE(cut.isEmpty()) << name.toStdString() << "\n" << cut.join(u'\n').toStdString();
        }
    }
}

namespace {

// The visible item `name` once it stands still for a few looks (a page's
// spinner keeps the window in motion); null when it never does.
QQuickItem *atRest(FitRig &rig, const QString &name) {
    QQuickItem *item = nullptr;
    QPointF last(-1, -1);
    QElapsedTimer still;
    const bool rested = rig.wait([&] {
        item = pelko::testing::quick::findItem(rig.view.contentItem(), name, true);
        if (!item) return false;
        const QPointF at = item->mapToScene(QPointF(0, 0));
        if (at != last || !still.isValid()) still.start();
        last = at;
        return still.elapsed() >= 500;
    });
    return rested ? item : nullptr;
}

}  // namespace

// The pages with no place in the rail or bar (profiles, proxies), opened over
// the home page as it opens a page by its file, and the sheets their app bars
// open (the profiles' new order, the proxies' display settings), at each
// layout and text scale: a side sheet when wide, a bottom sheet when narrow.
TEST(PageFit, TheProfilesAndProxiesSheetsFitOrScrollAtEachTextScale) {
    struct Sheet {
        const char *view;
        const char *page;
        const char *name;  // the page's name, which picks its own object
        const char *opener;
        const char *sheet;
    };
    const Sheet sheets[] = {{"ProfilesView", "profilesView", "profiles", "openReorder", "reorderProfilesSheet"},
                            {"ProxiesView", "proxiesView", "proxies", "openSettings", "proxiesSettingSheet"}};
    for (const QSize size : {QSize(760, 760), QSize(480, 760)}) {
        for (const double scale : {1.0, 1.4}) {
            FitRig rig(size, scale);
            ASSERT_EQ(rig.view.status(), QQuickView::Ready);
            ASSERT_NE(rig.open({PageLabel::dashboard, "dashboardView"}), nullptr);
            QQuickItem *route = rig.find(u"homeRoute"_s);
            ASSERT_NE(route, nullptr);
            for (const Sheet &k : sheets) {
                SCOPED_TRACE(std::string(k.sheet) + " at " + std::to_string(size.width()) + " px, scale " +
                             std::to_string(scale));
                const QVariantMap props{
                    {u"appState"_s, QVariant::fromValue(static_cast<QObject *>(&rig.state))},
                    {u"services"_s, QVariant::fromValue(rig.screens->pageServices(QString::fromLatin1(k.name)))},
                    {u"page"_s, QString::fromLatin1(k.page)},
                    {u"label"_s, QString::fromLatin1(k.view)}};
                const QVariant file(u"qrc:/qt/qml/Pelko/App/"_s + QString::fromLatin1(k.view) + u".qml"_s);
                QVariant pushed;
                ASSERT_TRUE(QMetaObject::invokeMethod(route, "open", Q_RETURN_ARG(QVariant, pushed),
                                                      Q_ARG(QVariant, file), Q_ARG(QVariant, props),
                                                      Q_ARG(QVariant, QVariant())));
                QQuickItem *page = atRest(rig, QString::fromLatin1(k.page));
                ASSERT_NE(page, nullptr);
                const QStringList pageCut =
                    pelko::testing::quick::cutOff(*page) + pelko::testing::quick::overlapping(*page);
                EXPECT_TRUE(pageCut.isEmpty()) << pageCut.join(u'\n').toStdString();
                QVariant opened;
                ASSERT_TRUE(QMetaObject::invokeMethod(page, k.opener, Q_RETURN_ARG(QVariant, opened)));
                const QString name = QString::fromLatin1(k.sheet);
                QQuickItem *sheet = atRest(rig, name);
                ASSERT_NE(sheet, nullptr);
                const QStringList cut = cutInWindow(rig, *sheet);
                EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
                QMetaObject::invokeMethod(sheet, "done", Q_ARG(QVariant, QVariant()));
                ASSERT_TRUE(
                    rig.wait([&] { return !pelko::testing::quick::findItem(rig.view.contentItem(), name, true); }));
                QMetaObject::invokeMethod(route, "back");
                ASSERT_TRUE(rig.wait([&] { return route->property("depth").toInt() == 1; }));
            }
        }
    }
}
