#include "app/container_fixture.h"

#include <QCoroTimer>
#include <QTimer>

#include "l10n/app_localizations.h"
#include "views/dashboard/nodes/node_selection_page_model.h"
#include "views/dashboard/nodes/node_selection_work.h"
#include "widgets/theme.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QtQml/QQmlExtensionPlugin>
#include "support/event_loop.h"
#include "support/accessible_tree.h"
#include "support/quick_view.h"
#include "dashboard/modal_keys.h"
#include "dashboard/pictures.h"
#include "dashboard/program_look.h"
#include "support/qt_tree_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;

namespace {

Proxy pageNode(const QString &name, const QString &type = u"Shadowsocks"_s) { return Proxy{name, type, std::nullopt}; }

// The page over a container with a main group of twelve nodes in several
// regions, and ports that record what the page asked for.
struct PageFixture {
    PageFixture() {
        Group main;
        main.name = u"Main"_s;
        main.type = GroupType::Selector;
        main.now = u"US 1 Seattle"_s;
        main.all = {pageNode(u"Auto"_s, u"URLTest"_s),
                    pageNode(u"US 1 Seattle"_s),
                    pageNode(u"US 2 Dallas"_s),
                    pageNode(u"JP 1 Tokyo"_s, u"Vmess"_s),
                    pageNode(u"JP 2 Osaka"_s, u"Vmess"_s),
                    pageNode(u"HK 1"_s, u"Trojan"_s),
                    pageNode(u"SG 1"_s, u"Trojan"_s),
                    pageNode(u"DE 1 Frankfurt"_s),
                    pageNode(u"UK 1 London"_s),
                    pageNode(u"NL 1 Amsterdam"_s),
                    pageNode(u"TW 1"_s),
                    pageNode(u"KR 1 Seoul"_s),
                    pageNode(u"Backup relay"_s)};
        Group autoGroup;
        autoGroup.name = u"Auto"_s;
        autoGroup.type = GroupType::URLTest;
        autoGroup.all = {pageNode(u"US 1 Seattle"_s), pageNode(u"JP 1 Tokyo"_s)};
        auto &c = f.c();
        c.app.groupsProvider.set(makeShared<QList<Group>>(QList<Group>{main, autoGroup}));
        const QString url = c.config.appSettingProvider.value().testUrl;
        c.app.setDelay(url, u"US 1 Seattle"_s, 142);
        c.app.setDelay(url, u"JP 1 Tokyo"_s, 88);
        c.app.setDelay(url, u"US 2 Dallas"_s, 320);
        c.app.setDelay(url, u"HK 1"_s, 640);
        c.app.setDelay(url, u"SG 1"_s, -1);
        c.app.setDelay(url, u"DE 1 Frankfurt"_s, 0);
        f.drain();

        NodeSelectionWork::Ports p;
        p.delayTest = [this](QList<Proxy> proxies) -> QCoro::Task<> {
            tested.append(proxies);
            // In flight for a moment, on real time (the container's clock is a fake).
            QTimer moment;
            moment.setSingleShot(true);
            moment.start(5);
            co_await moment;
        };
        p.proxyDelayTest = [this](Proxy proxy) -> QCoro::Task<> {
            testedOne.append(proxy.name);
            co_return;
        };
        p.recheckBlocked = [this](QStringList names) -> QCoro::Task<> {
            rechecked.append(names);
            co_return;
        };
        p.refreshSubscription = [this]() -> QCoro::Task<SubscriptionRefreshResult> { co_return refreshAnswer; };
        p.select = [this](const QString &g, const QString &n) { selected.append({g, n}); };
        p.clearLockedNode = [this] {
            ++clears;
            f.c().config.appSettingProvider.update([](AppSettingProps s) {
                s.lockedNode.clear();
                return s;
            });
        };
        p.showNotifier = [this](const QString &t) { notices.append(t); };
        p.rank.delayOf = [&c](const QString &n) {
            return c.lookups.getDelayProvider(DelayKey{n, std::nullopt}).value();
        };
        p.rank.recordOf = [](const QString &n) -> std::optional<NodeProbeRecord> {
            if (n == u"KR 1 Seoul"_s) return NodeProbeRecord{false, -1, {}};
            return std::nullopt;
        };
        work = std::make_unique<NodeSelectionWork>(c, std::move(p));
    }
    void pinTo(const QString &name) {
        f.c().config.appSettingProvider.update([&name](AppSettingProps s) {
            s.lockedNode = name;
            return s;
        });
        f.drain();
    }

    ContainerFixture f;
    std::unique_ptr<NodeSelectionWork> work;
    QList<QList<Proxy>> tested;
    QStringList testedOne;
    QList<QStringList> rechecked;
    QList<std::pair<QString, QString>> selected;
    QStringList notices;
    int clears = 0;
    SubscriptionRefreshResult refreshAnswer{SubscriptionRefreshResult::refreshed, {}};
};

QQuickItem *findItem(QQuickItem *root, const QString &name) {
    return pelko::testing::quick::findItem(root, name, /*visibleOnly=*/true);
}

// A node's row on the tab "All", once its list is made.
QQuickItem *rowInAll(QQuickItem *root, const QString &node) {
    QQuickItem *all = findItem(root, u"nodeList_All"_s);
    return all ? findItem(all, u"nodeRow_"_s + node) : nullptr;
}

void click(QQuickView &view, QQuickItem *item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
}

// `scoped`: inside the interface's direction scope, as the root view holds it,
// `offset` from the window's top left corner.
std::unique_ptr<QQuickView> showPage(NodeSelectionPageModel &model, bool scoped = false, QPointF offset = {}) {
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(u"qrc:/qt/qml"_s);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(760, 760);
    QVariantMap properties{{u"page"_s, QVariant::fromValue(&model)}};
    if (scoped) {
        properties[u"pageTop"_s] = offset.y();
        properties[u"pageLeft"_s] = offset.x();
    }
    view->setInitialProperties(properties);
    view->setSource(scoped ? QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_SCOPED_NODE_PAGE))
                           : QUrl(u"qrc:/qt/qml/Pelko/App/NodeSelectionPage.qml"_s));
    for (const auto &e : view->errors()) ADD_FAILURE() << e.toString().toStdString();
    view->show();
    return view;
}

}  // namespace

TEST(NodeSelectionPage, UpdatedAtTime) {
    const QDateTime now(QDate(2024, 5, 17), QTime(15, 30));
    struct Case {
        QDateTime updated;
        QString text;
    };
    const QList<Case> cases{
        {QDateTime(QDate(2024, 5, 17), QTime(0, 5)), u"00:05"_s},    // today
        {QDateTime(QDate(2024, 5, 17), QTime(23, 59)), u"23:59"_s},  // later today (clock skew)
        {QDateTime(QDate(2024, 5, 16), QTime(23, 59)), u"05-16 23:59"_s},
        {QDateTime(QDate(2023, 5, 17), QTime(9, 1)), u"05-17 09:01"_s},  // same day, another year
    };
    for (const auto &c : cases)
        EXPECT_EQ(nodeListUpdatedTime(c.updated, now), c.text) << c.updated.toString().toStdString();
}

TEST(NodeSelectionPage, TestAllRunsOnceAndEndsWithItsReceipt) {
    PageFixture fx;
    NodeSelectionPageModel model(*fx.work);
    QStringList receipts;
    QObject::connect(&model, &NodeSelectionPageModel::receipt, [&](const QString &key, int) { receipts.append(key); });
    model.shown();
    model.shown();    // the first frame only once
    model.testAll();  // a second press while it runs
    EXPECT_TRUE(model.testing());
    ASSERT_TRUE(fx.f.waitFor([&] { return !model.testing(); }));
    ASSERT_EQ(fx.tested.size(), 1);
    EXPECT_EQ(fx.tested[0].size(), 12);  // every node once, the automatic group left out
    ASSERT_EQ(fx.rechecked.size(), 1);
    EXPECT_EQ(fx.rechecked[0].size(), 12);
    EXPECT_EQ(receipts, QStringList{u"speedTestDone"_s});

    // A failed refresh asks for the trouble dialog; a refreshed one re-probes and says so.
    QStringList failures;
    QObject::connect(&model, &NodeSelectionPageModel::refreshFailed, [&](const QString &e) { failures.append(e); });
    fx.refreshAnswer = {SubscriptionRefreshResult::failed, u"timed out"_s};
    model.refresh();
    ASSERT_TRUE(fx.f.waitFor([&] { return !model.refreshing(); }));
    EXPECT_EQ(failures, QStringList{u"timed out"_s});
    EXPECT_EQ(fx.rechecked.size(), 1);
    fx.refreshAnswer = {SubscriptionRefreshResult::refreshed, {}};
    model.refresh();
    ASSERT_TRUE(fx.f.waitFor([&] { return !model.refreshing(); }));
    EXPECT_EQ(fx.rechecked.size(), 2);
    EXPECT_EQ(receipts.last(), u"subRefreshSuccess"_s);
}

TEST(NodeSelectionPage, PinSheetAndTapsOnAPinnedList) {
    PageFixture fx;
    NodeSelectionPageModel model(*fx.work);

    model.pin(u"Main"_s, u"JP 2 Osaka"_s);
    fx.f.drain();
    EXPECT_EQ(fx.f.c().config.appSettingProvider.value().lockedNode, u"JP 2 Osaka"_s);
    EXPECT_EQ(fx.selected.last(), std::make_pair(u"Main"_s, u"JP 2 Osaka"_s));
    EXPECT_EQ(fx.notices.last(), u"Pinned · won't auto-switch"_s);

    // The pinned node itself: the pin stays and it is selected again.
    model.selectNode(u"Main"_s, u"JP 2 Osaka"_s);
    EXPECT_EQ(fx.clears, 0);
    // Another node, or the automatic row: the pin goes first.
    model.selectNode(u"Main"_s, u"HK 1"_s);
    EXPECT_EQ(fx.clears, 1);
    fx.pinTo(u"HK 1"_s);
    model.selectAuto(u"Main"_s, u"Auto"_s);
    EXPECT_EQ(fx.clears, 2);
    EXPECT_EQ(fx.selected.last(), std::make_pair(u"Main"_s, u"Auto"_s));

    // Unpinning selects nothing else.
    fx.pinTo(u"HK 1"_s);
    const auto selections = fx.selected.size();
    model.unpin();
    EXPECT_EQ(fx.clears, 3);
    EXPECT_EQ(fx.selected.size(), selections);
    EXPECT_EQ(fx.notices.last(), u"Auto-selection resumed"_s);
}

// The pinned, the blocked and every delay colour in "All".
TEST(NodeSelectionPage, PicturesLightAndDark) {
    PELKO_PICTURES_ONLY();
    for (const bool dark : {false, true}) {
        Theme::instance().setDark(dark);
        PageFixture fx;
        fx.pinTo(u"TW 1"_s);
        NodeSelectionPageModel model(*fx.work);
        auto view = showPage(model);
        ASSERT_EQ(view->status(), QQuickView::Ready);
        ASSERT_TRUE(fx.f.waitFor([&] { return findItem(view->rootObject(), u"nodeRow_US 2 Dallas"_s) != nullptr; }));
        ASSERT_TRUE(fx.f.waitFor([&] { return !model.testing(); }));
        dashboard_pictures::check(*view, u"node_page"_s);
    }
    Theme::instance().setDark(false);
}

// No group at all (no profile yet, or direct mode): the tabs, and nothing
// at all where the list of "All" would be.
TEST(NodeSelectionPage, PicturesWithoutNodes) {
    PELKO_PICTURES_ONLY();
    for (const bool dark : {false, true}) {
        Theme::instance().setDark(dark);
        PageFixture fx;
        fx.f.c().app.groupsProvider.set(makeShared<QList<Group>>(QList<Group>{}));
        fx.f.drain();
        NodeSelectionPageModel model(*fx.work);
        ASSERT_EQ(model.tabs().size(), 15);
        auto view = showPage(model);
        ASSERT_EQ(view->status(), QQuickView::Ready);
        ASSERT_TRUE(fx.f.waitFor([&] { return findItem(view->rootObject(), u"nodeList_All"_s) != nullptr; }));
        // The test of all that the page starts once shown is over (its
        // receipt stays: its timer waits on the stepped clock).
        QSignalSpy receipts(&model, &NodeSelectionPageModel::receipt);
        ASSERT_TRUE(fx.f.waitFor([&] { return !receipts.isEmpty() && !model.testing(); }));
        // The receipt reaches the page a turn after the model says it; once
        // it shows, its timer runs out on the stepped clock while the picture
        // settles, so the picture never catches it halfway.
        ASSERT_TRUE(fx.f.waitFor([&] {
            const auto *bar = findItem(view->rootObject(), u"pageReceipt"_s);
            return bar != nullptr && bar->isVisible();
        }));
        dashboard_pictures::check(*view, u"node_page_empty"_s);
    }
    Theme::instance().setDark(false);
}

// The pin sheet over the page, in the look and language the program sets up
// from the user's settings: light, dark, and Persian from the right.
TEST(NodeSelectionPage, PicturesOfThePinSheet) {
    PELKO_PICTURES_ONLY();
    struct Case {
        const char *name;
        bool dark;
        QString language;
    };
    const Case cases[] = {
        {"pin_sheet", false, u"en"_s}, {"pin_sheet", true, u"en"_s}, {"pin_sheet_fa", false, u"fa"_s}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        PageFixture fx;
        ProgramLook look(fx.f.c());
        look.brightness(k.dark);
        look.language(k.language);
        NodeSelectionPageModel model(*fx.work);
        auto view = showPage(model, /*scoped=*/true);
        ASSERT_EQ(view->status(), QQuickView::Ready);
        QQuickItem *root = view->rootObject();
        QQuickItem *row = nullptr;
        ASSERT_TRUE(fx.f.waitFor([&] { return (row = rowInAll(root, u"JP 1 Tokyo"_s)) != nullptr; }));
        QSignalSpy receipts(&model, &NodeSelectionPageModel::receipt);
        ASSERT_TRUE(fx.f.waitFor([&] { return !receipts.isEmpty() && !model.testing(); }));
        QMetaObject::invokeMethod(row, "longPressed");
        ASSERT_TRUE(fx.f.waitFor([&] { return findItem(view->contentItem(), u"pinAction"_s) != nullptr; }));
        dashboard_pictures::check(*view, QString::fromLatin1(k.name));
    }
}

// Right to left under Persian: the tabs from the right, each row's name at
// its right and its delay at its left.
TEST(NodeSelectionPage, PicturesInPersian) {
    PELKO_PICTURES_ONLY();
    dashboard_pictures::Language persian(u"fa"_s);
    for (const bool dark : {false, true}) {
        Theme::instance().setDark(dark);
        PageFixture fx;
        fx.pinTo(u"TW 1"_s);
        NodeSelectionPageModel model(*fx.work);
        auto view = showPage(model, /*scoped=*/true);
        ASSERT_EQ(view->status(), QQuickView::Ready);
        ASSERT_TRUE(fx.f.waitFor([&] { return findItem(view->rootObject(), u"nodeRow_US 2 Dallas"_s) != nullptr; }));
        ASSERT_TRUE(fx.f.waitFor([&] { return !model.testing(); }));
        dashboard_pictures::check(*view, u"node_page_fa"_s);
    }
    Theme::instance().setDark(false);
}

// The pin sheet takes the keyboard from the list: Return pins, Escape
// dismisses, Tab stays on its one action.
TEST(NodeSelectionPage, ThePinSheetOwnsTheKeyboard) {
    PageFixture fx;
    NodeSelectionPageModel model(*fx.work);
    auto view = showPage(model);
    ASSERT_EQ(view->status(), QQuickView::Ready);
    view->requestActivate();
    QQuickItem *root = view->rootObject();
    QQuickItem *row = nullptr;
    // The tab "All" (the neighbouring tab's list, made ahead, lists the node too).
    ASSERT_TRUE(fx.f.waitFor([&] { return (row = rowInAll(root, u"JP 1 Tokyo"_s)) != nullptr; }));
    const QPointer<QQuickItem> kept = row;
    const auto openSheet = [&] {
        EXPECT_FALSE(kept.isNull()) << "the row was made anew";
        if (kept.isNull()) return static_cast<QQuickItem *>(nullptr);
        row->forceActiveFocus(Qt::TabFocusReason);
        QMetaObject::invokeMethod(row, "longPressed");
        QQuickItem *action = nullptr;
        EXPECT_TRUE(spinUntil([&] { return (action = findItem(view->contentItem(), u"pinAction"_s)) != nullptr; },
                              std::chrono::seconds(5)));
        return action;
    };
    QQuickItem *action = openSheet();
    ASSERT_NE(action, nullptr);
    const auto selections = fx.selected.size();
    dashboard_keys::expectOwnsTheKeyboard(*view, action->parentItem(),
                                          [&] { return findItem(view->contentItem(), u"pinAction"_s) == nullptr; });
    EXPECT_EQ(fx.selected.size(), selections);  // dismissed: nothing pinned

    action = openSheet();
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->hasActiveFocus());
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_TRUE(fx.f.waitFor([&] { return fx.selected.size() == selections + 1; }));
    EXPECT_EQ(fx.selected.last(), std::make_pair(u"Main"_s, u"JP 1 Tokyo"_s));
}

// The page sits below the window's header and beside its rail; the sheet
// still rises from the window's bottom edge, whole.
TEST(NodeSelectionPage, ThePinSheetOpensInsideTheWindowWhereverThePageSits) {
    const QPointF offsets[] = {{0, 0}, {0, 80}, {80, 80}};
    for (const QPointF offset : offsets) {
        SCOPED_TRACE(testing::Message() << offset.x() << "," << offset.y());
        PageFixture fx;
        NodeSelectionPageModel model(*fx.work);
        auto view = showPage(model, true, offset);
        ASSERT_EQ(view->status(), QQuickView::Ready);
        view->requestActivate();
        QQuickItem *root = view->rootObject();
        QQuickItem *row = nullptr;
        ASSERT_TRUE(fx.f.waitFor([&] { return (row = rowInAll(root, u"JP 1 Tokyo"_s)) != nullptr; }));
        QMetaObject::invokeMethod(row, "longPressed");
        QQuickItem *action = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (action = findItem(view->contentItem(), u"pinAction"_s)) != nullptr; },
                              std::chrono::seconds(5)));
        // The drawer itself, in the window's overlay.
        QQuickItem *sheet = action;
        while (sheet->parentItem() && sheet->parentItem()->parentItem() &&
               sheet->parentItem()->parentItem() != view->contentItem())
            sheet = sheet->parentItem();
        const auto sheetRect = [&] { return sheet->mapRectToScene(QRectF(0, 0, sheet->width(), sheet->height())); };
        // Risen all the way: its bottom on the window's bottom edge.
        EXPECT_TRUE(
            spinUntil([&] { return std::abs(sheetRect().bottom() - view->height()) < 0.5; }, std::chrono::seconds(3)))
            << "the sheet ends at " << sheetRect().bottom() << " in a window " << view->height() << " high";
        EXPECT_GE(sheetRect().top(), 0);
        const QRectF actionRect = action->mapRectToScene(QRectF(0, 0, action->width(), action->height()));
        EXPECT_TRUE(QRectF(0, 0, view->width(), view->height()).contains(actionRect)) << "the pin action is cut off";
    }
}

TEST(NodeSelectionPage, TapSelectsTheRowAndTheDelayCellTestsOnly) {
    PageFixture fx;
    fx.pinTo(u"TW 1"_s);
    NodeSelectionPageModel model(*fx.work);
    auto view = showPage(model);
    ASSERT_EQ(view->status(), QQuickView::Ready);
    QQuickItem *root = view->rootObject();
    QQuickItem *row = nullptr;
    ASSERT_TRUE(fx.f.waitFor([&] { return (row = findItem(root, u"nodeRow_US 2 Dallas"_s)) != nullptr; }));
    ASSERT_TRUE(fx.f.waitFor([&] { return !model.testing(); }));  // the test of all the page started

    const auto before = fx.selected.size();
    click(*view, row);
    ASSERT_EQ(fx.selected.size(), before + 1);
    EXPECT_EQ(fx.selected.last(), std::make_pair(u"Main"_s, u"US 2 Dallas"_s));
    EXPECT_EQ(fx.clears, 1);  // another node than the pinned one

    // The pin went, so the list was built again: find the row anew.
    fx.f.drain();
    ASSERT_TRUE(fx.f.waitFor([&] { return (row = findItem(root, u"nodeRow_US 2 Dallas"_s)) != nullptr; }));
    QQuickItem *cell = findItem(row, u"nodeDelayCell"_s);
    ASSERT_NE(cell, nullptr);
    click(*view, cell);
    ASSERT_TRUE(fx.f.waitFor([&] { return fx.testedOne.size() == 1; }));
    EXPECT_EQ(fx.testedOne, QStringList{u"US 2 Dallas"_s});
    EXPECT_EQ(fx.selected.size(), before + 1);

    // A tab: only that region's nodes.
    QQuickItem *tab = findItem(root, u"regionTab_Germany"_s);
    ASSERT_NE(tab, nullptr);
    click(*view, tab);
    QQuickItem *pages = findItem(root, u"regionPages"_s);
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(fx.f.waitFor([&] { return pages->property("currentIndex").toInt() == 1; }));
}

namespace {

QString focusName(QQuickView &view) {
    QQuickItem *item = view.activeFocusItem();
    return item ? item->objectName() : QString();
}

// Presses Tab until `name` (or an item in it) has the keyboard, at most `limit` times.
bool tabTo(QQuickView &view, const QString &name, int limit = 8) {
    QQuickItem *target = pelko::testing::quick::findItem(view.rootObject(), name);
    for (int i = 0; i < limit && target && !target->hasActiveFocus(); ++i) QTest::keyClick(&view, Qt::Key_Tab);
    return target && target->hasActiveFocus();
}

}  // namespace

// The page from the keyboard alone: the tab strip and the list are one stop
// each, the arrows move inside them, Shift+F10 opens the pin sheet, and a pick
// that ranks the rows again leaves the keyboard on the picked row.
TEST(NodeSelectionPage, TheKeyboardWalksTheTabsAndTheList) {
    PageFixture fx;
    fx.pinTo(u"TW 1"_s);
    NodeSelectionPageModel model(*fx.work);
    auto view = showPage(model);
    ASSERT_EQ(view->status(), QQuickView::Ready);
    view->requestActivate();
    QQuickItem *root = view->rootObject();
    QQuickItem *all = nullptr;
    ASSERT_TRUE(fx.f.waitFor([&] {
        all = findItem(root, u"nodeList_All"_s);
        return all && findItem(all, u"nodeRow_US 2 Dallas"_s) != nullptr;
    }));
    ASSERT_TRUE(fx.f.waitFor([&] { return !model.testing(); }));
    findItem(root, u"nodePageBack"_s)->forceActiveFocus(Qt::TabFocusReason);

    // The strip: one stop, its chosen tab framed; the arrows pick.
    ASSERT_TRUE(tabTo(*view, u"regionTabs"_s)) << focusName(*view).toStdString();
    EXPECT_NE(findItem(root, u"regionTabFocus"_s), nullptr);
    QTest::keyClick(view.get(), Qt::Key_Right);
    EXPECT_EQ(root->property("currentTab").toInt(), 1);
    QTest::keyClick(view.get(), Qt::Key_End);
    EXPECT_EQ(root->property("currentTab").toInt(), model.tabs().size() - 1);
    EXPECT_EQ(root->property("currentRegion").toString(), u"Other"_s);
    QTest::keyClick(view.get(), Qt::Key_Home);
    QTest::keyClick(view.get(), Qt::Key_Left);  // stays on the first
    EXPECT_EQ(root->property("currentTab").toInt(), 0);

    // The list: Tab lands on its first row (the automatic one), the arrows
    // walk the rows with the focus ring shown.
    QTest::keyClick(view.get(), Qt::Key_Tab);
    EXPECT_EQ(focusName(*view), u"autoRow_Auto"_s);
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(focusName(*view), u"nodeRow_TW 1"_s);  // the pinned node leads
    QStringList order;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(view.get(), Qt::Key_Down);
        order.append(focusName(*view));
    }
    ASSERT_TRUE(order.contains(u"nodeRow_US 2 Dallas"_s)) << order.join(u", "_s).toStdString();
    while (focusName(*view) != u"nodeRow_US 2 Dallas"_s) QTest::keyClick(view.get(), Qt::Key_Up);
    EXPECT_TRUE(view->activeFocusItem()->property("visualFocus").toBool());

    // Shift+F10 opens the pin sheet for the row; Escape gives the row the
    // keyboard back.
    QTest::keyClick(view.get(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(
        spinUntil([&] { return findItem(view->contentItem(), u"pinAction"_s) != nullptr; }, std::chrono::seconds(5)));
    QTest::keyClick(view.get(), Qt::Key_Escape);
    ASSERT_TRUE(
        spinUntil([&] { return findItem(view->contentItem(), u"pinAction"_s) == nullptr; }, std::chrono::seconds(5)));
    EXPECT_TRUE(spinUntil([&] { return focusName(*view) == u"nodeRow_US 2 Dallas"_s; }, std::chrono::seconds(2)))
        << focusName(*view).toStdString();

    // Return picks it: the pin goes, the rows rank again, the keyboard stays.
    const auto before = fx.selected.size();
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_EQ(fx.selected.size(), before + 1);
    EXPECT_EQ(fx.selected.last(), std::make_pair(u"Main"_s, u"US 2 Dallas"_s));
    fx.f.drain();
    ASSERT_TRUE(fx.f.waitFor([&] {
        const NodeListModel *list = model.lists().first();
        return !list->rows().isEmpty() && list->rows().at(1).title != u"TW 1"_s;
    }));
    EXPECT_EQ(focusName(*view), u"nodeRow_US 2 Dallas"_s);

    // Tab reaches the row's delay cell, then leaves the list.
    QTest::keyClick(view.get(), Qt::Key_Tab);
    EXPECT_EQ(focusName(*view), u"nodeDelayCell"_s);
    QTest::keyClick(view.get(), Qt::Key_Tab);
    EXPECT_FALSE(all->isAncestorOf(view->activeFocusItem())) << focusName(*view).toStdString();
}

// The fifteen region tabs in the table's order, their labels as they stand
// in every language, whether or not a region lists a node: the fixture's
// nodes leave Spain, France, Sweden and Smart without one, and their tabs
// show nothing at all, neither a card nor a message. With no node at all
// every tab stays, and "All" is blank too.
TEST(NodeSelectionPage, EveryRegionHasItsTabAndAnEmptyOneShowsNothing) {
    PageFixture fx;
    NodeSelectionPageModel model(*fx.work);
    const QStringList regions{u"All"_s,           u"Germany"_s, u"Netherlands"_s, u"UK"_s,
                              u"Spain"_s,         u"France"_s,  u"Sweden"_s,      u"Smart"_s,
                              u"United States"_s, u"Taiwan"_s,  u"Hong Kong"_s,   u"Japan"_s,
                              u"Singapore"_s,     u"Korea"_s,   u"Other"_s};
    EXPECT_EQ(model.tabs(), regions);
    ASSERT_EQ(model.lists().size(), regions.size());
    for (qsizetype i = 0; i < regions.size(); ++i) EXPECT_EQ(model.lists().at(i)->region(), regions.at(i));

    AppLocalizations::load(*Locale::fromSettingText(u"zh_CN"_s));
    auto view = showPage(model);
    ASSERT_EQ(view->status(), QQuickView::Ready);
    QQuickItem *root = view->rootObject();
    QQuickItem *us = nullptr;
    ASSERT_TRUE(fx.f.waitFor([&] { return (us = findItem(root, u"regionTab_United States"_s)) != nullptr; }));
    // The label as it stands, also under Chinese.
    QStringList shown;
    for (const QQuickItem *child : us->childItems()) shown.append(child->property("text").toString());
    EXPECT_TRUE(shown.contains(u"United States"_s)) << shown.join(u'|').toStdString();
    ASSERT_NE(findItem(root, u"regionTab_Spain"_s), nullptr);

    // What a tab's page shows: every visible text and row under its list.
    const auto shownOn = [&](const QString &region) {
        QStringList texts;
        QQuickItem *list = findItem(root, u"nodeList_"_s + region);
        if (list == nullptr) return QStringList{u"<no list>"_s};
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (!item->isVisible()) return;
            const QString text = item->property("text").toString();
            if (!text.isEmpty()) texts.append(text);
            for (QQuickItem *child : item->childItems()) walk(child);
        };
        walk(list);
        return texts;
    };
    const auto noEmptyState = [&] {
        const QString none = AppLocalizations().noNodesAvailable();
        std::function<bool(QQuickItem *)> says = [&](QQuickItem *item) {
            if (item->isVisible() && item->property("text").toString() == none) return true;
            const auto children = item->childItems();
            return std::any_of(children.begin(), children.end(), says);
        };
        return !says(root);
    };

    root->setProperty("currentRegion", u"Spain"_s);
    ASSERT_EQ(root->property("currentTab").toInt(), regions.indexOf(u"Spain"_s));
    ASSERT_TRUE(fx.f.waitFor([&] { return model.lists().at(regions.indexOf(u"Spain"_s))->rowCount() == 0; }));
    EXPECT_TRUE(fx.f.waitFor([&] { return findItem(root, u"nodeList_Spain"_s) != nullptr; }));
    EXPECT_EQ(shownOn(u"Spain"_s), QStringList{});
    EXPECT_TRUE(noEmptyState());

    // No group at all: the tabs stay, and "All" shows nothing either.
    fx.f.c().app.groupsProvider.set(makeShared<QList<Group>>(QList<Group>{}));
    root->setProperty("currentRegion", u"All"_s);
    EXPECT_EQ(model.tabs(), regions);
    EXPECT_TRUE(fx.f.waitFor([&] {
        return root->property("currentTab").toInt() == 0 && model.lists().at(0)->rowCount() == 0 &&
               shownOn(u"All"_s).isEmpty();
    })) << shownOn(u"All"_s).join(u'|').toStdString();
    EXPECT_TRUE(noEmptyState());
    AppLocalizations::load(*Locale::fromSettingText(u"en"_s));
}

// A reader's activate on a region tab picks it (the tabs once offered only
// "SetFocus", and "All" stayed chosen), and from the moment it is picked the
// tree holds the rows of that tab alone, not those of the list sliding out
// or of its neighbours made ahead.
TEST(NodeSelectionPage, AReadersActivatePicksARegionTabWhoseListAloneIsHeard) {
    namespace a11y = pelko::testing::a11y;
    a11y::activate();
    PageFixture fx;
    NodeSelectionPageModel model(*fx.work);
    auto view = showPage(model);
    ASSERT_EQ(view->status(), QQuickView::Ready);
    QQuickItem *root = view->rootObject();
    QQuickItem *japan = nullptr;
    ASSERT_TRUE(fx.f.waitFor([&] { return (japan = findItem(root, u"regionTab_Japan"_s)) != nullptr; }));
    ASSERT_TRUE(fx.f.waitFor([&] { return rowInAll(root, u"US 1 Seattle"_s) != nullptr; }));

    QAccessibleInterface *tab = QAccessible::queryAccessibleInterface(japan);
    ASSERT_TRUE(tab && tab->actionInterface());
    const QStringList actions = tab->actionInterface()->actionNames();
    ASSERT_TRUE(actions.contains(QAccessibleActionInterface::pressAction())) << actions.join(u',').toStdString();
    tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(root->property("currentRegion").toString(), u"Japan"_s);

    const auto heard = [&] {
        QStringList lists, rows;
        for (const a11y::Node &node : a11y::tree(*view)) {
            if (node.objectName.startsWith(u"nodeList_"_s)) lists.append(node.objectName);
            if (node.objectName.startsWith(u"nodeRow_"_s)) rows.append(node.objectName);
        }
        return std::pair{lists, rows};
    };
    // At once, while the lists still slide.
    const auto [lists, rows] = heard();
    EXPECT_EQ(lists, QStringList{u"nodeList_Japan"_s});
    EXPECT_FALSE(rows.contains(u"nodeRow_US 1 Seattle"_s)) << rows.join(u", "_s).toStdString();
    EXPECT_TRUE(rows.contains(u"nodeRow_JP 2 Osaka"_s)) << rows.join(u", "_s).toStdString();
}

// The strip is wider than the page: the wheel scrolls it, a fade marks the
// side where more tabs lie, and the chevron in a fade scrolls toward it.
TEST(NodeSelectionPage, TheWheelScrollsTheRegionTabs) {
    PageFixture fx;
    NodeSelectionPageModel model(*fx.work);
    auto view = showPage(model);
    ASSERT_EQ(view->status(), QQuickView::Ready);
    QQuickItem *root = view->rootObject();
    QQuickItem *strip = findItem(root, u"regionTabs"_s);
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(spinUntil([&] { return strip->property("contentWidth").toDouble() > strip->width(); },
                          std::chrono::seconds(5)));
    EXPECT_EQ(findItem(root, u"regionTabsMoreStart"_s), nullptr);
    EXPECT_NE(findItem(root, u"regionTabsMoreEnd"_s), nullptr);
    const double startX = strip->property("contentX").toDouble();

    const QPointF at = strip->mapToScene(QPointF(strip->width() / 2, strip->height() / 2));
    for (int i = 0; i < 40; ++i) {
        QWheelEvent wheel(at, view->mapToGlobal(at.toPoint()), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(view.get(), &wheel);
    }
    EXPECT_GT(strip->property("contentX").toDouble(), startX);
    EXPECT_NE(findItem(root, u"regionTabsMoreStart"_s), nullptr);
    EXPECT_EQ(findItem(root, u"regionTabsMoreEnd"_s), nullptr);

    // The chevrons: back to the start, then on toward the end.
    QQuickItem *toStart = findItem(root, u"regionTabsToStart"_s);
    ASSERT_NE(toStart, nullptr);
    for (int i = 0; i < 10 && findItem(root, u"regionTabsToStart"_s); ++i) click(*view, toStart);
    EXPECT_DOUBLE_EQ(strip->property("contentX").toDouble(), startX);
    QQuickItem *toEnd = findItem(root, u"regionTabsToEnd"_s);
    ASSERT_NE(toEnd, nullptr);
    click(*view, toEnd);
    EXPECT_GT(strip->property("contentX").toDouble(), startX);
    EXPECT_NE(findItem(root, u"regionTabsMoreStart"_s), nullptr);
}
