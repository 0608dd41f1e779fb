// The proxies page's tab layout over a real controller, under synthetic
// input: the open tab is the profile's current group, a card tap follows its
// group's type, locate brings the selected card to the top, the floating
// delay test runs once however often it is pressed; its pictures.

#include "home_rig.h"

#include "controller/proxies_controller_ext.h"
#include "models/core/external_provider.h"
#include "views/proxies/proxy_tabs.h"

#include "dashboard/pictures.h"
#include "support/quick_motion.h"
#include "support/quick_view.h"
#include "widgets/theme.h"
#include "support/qt_tree_path.h"

#include <QQmlEngine>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

Group group(const QString &name, GroupType type, int nodes, const QString &prefix) {
    Group g;
    g.name = name;
    g.type = type;
    g.hidden = false;
    for (int i = 0; i < nodes; ++i)
        g.all.push_back(Proxy{u"%1 %2"_s.arg(prefix).arg(i + 1, 2, 10, QChar(u'0')), u"Vmess"_s, std::nullopt});
    return g;
}

QList<Group> tabGroups() {
    return {
        group(u"Main"_s, GroupType::Selector, 40, u"Tokyo"_s),
        group(u"Auto"_s, GroupType::URLTest, 3, u"Osaka"_s),
        group(u"Balance"_s, GroupType::LoadBalance, 3, u"Seoul"_s),
    };
}

// Enough folded groups for the list to scroll, one large one to unfold.
QList<Group> listGroups() {
    QList<Group> groups{group(u"Main"_s, GroupType::Selector, 30, u"Tokyo"_s)};
    for (int i = 1; i <= 12; ++i) {
        const GroupType type = i % 3 == 0 ? GroupType::URLTest : i % 3 == 1 ? GroupType::Fallback : GroupType::Selector;
        groups.push_back(group(u"Region %1"_s.arg(i, 2, 10, QChar(u'0')), type, 4, u"Node %1"_s.arg(i)));
    }
    return groups;
}

// Two proxy providers (one downloaded, with a subscription; one from a
// file, never updated), a rule provider and one of a kind the sheet skips.
QList<ExternalProvider> someProviders() {
    const auto provider = [](const QString &name, const QString &type, const QString &vehicle, qint64 at,
                             qint64 count) {
        ExternalProvider p;
        p.name = name;
        p.type = type;
        p.vehicleType = vehicle;
        p.count = count;
        p.updateAt = QDateTime::fromSecsSinceEpoch(at, Qt::UTC);
        return p;
    };
    const qint64 hourAgo = QDateTime::currentSecsSinceEpoch() - 3600;
    ExternalProvider remote = provider(u"Remote"_s, u"Proxy"_s, u"HTTP"_s, hourAgo, 12);
    remote.subscriptionInfo = SubscriptionInfo{1'000'000'000, 2'000'000'000, 10'000'000'000, 1'893'456'000};
    return {remote, provider(u"Local"_s, u"Proxy"_s, u"File"_s, 0, 3),
            provider(u"Ads"_s, u"Rule"_s, u"HTTP"_s, hourAgo, 0),
            provider(u"Other"_s, u"Script"_s, u"HTTP"_s, hourAgo, 1)};
}

struct ViewRig : HomeRig {
    explicit ViewRig(ProxiesType layout = ProxiesType::tab) {
        // The list's place is kept for the process: each test starts at the top.
        ProxyTabScrollPositions::instance().put(u"proxies_list"_s, 0);
        f.addProfile(1, standardProfile());
        f.c().config.proxiesStyleSettingProvider.update([layout](ProxiesStyleProps p) {
            p.type = layout;
            return p;
        });
        f.c().app.groupsProvider.set(makeShared<QList<Group>>(layout == ProxiesType::tab ? tabGroups() : listGroups()));
        showUrl(QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_PROXIES_VIEW_HOST)),
                {{u"appState"_s, QVariant::fromValue(&state)},
                 {u"services"_s, QVariant::fromValue(screens->pageServices(u"proxies"_s))}});
        wait([&] {
            return shown(layout == ProxiesType::tab ? u"proxyCard_Tokyo 01"_s : u"proxiesHeader_Main"_s) != nullptr;
        });
        settle();
    }
    // Until nothing in the window moves (sheets and popups fully in or gone,
    // scrolls, entrances and tab changes over, no layout pending), at most
    // `ms`. In the pictures run the stepped clock holds every animation until
    // the picture, so there only the layout is waited for.
    void settle(int ms = 400) {
        QCoreApplication::processEvents();
        pelko::testing::quick::Motion motion;
        motion.animations = !dashboard_pictures::enabled();
        wait([&] { return !pelko::testing::quick::inMotion(view, motion); }, ms);
    }
    QQuickItem *shown(const QString &name) const {
        return pelko::testing::quick::findItem(view.contentItem(), name, /*visibleOnly=*/true);
    }
    void tap(const QString &name) {
        QQuickItem *item = shown(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        const QPointF centre = item->mapToScene({item->width() / 2, item->height() / 2});
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
    }
    std::optional<QString> currentGroup() const { return f.profile(1)->currentGroupName; }
    std::optional<QString> stored(const QString &g) const { return f.profile(1)->selectedMap.value(g); }
    void store(const QString &g, const QString &node) {
        // The rig's profile becomes the current one in its own time; a choice
        // stored before that is dropped.
        EXPECT_TRUE(wait([&] { return bool(f.ctl().currentProfile()); }, 20000));
        ProxiesControllerExt::updateCurrentSelectedMap(f.ctl(), g, node);
    }
    // A stored choice reaches its card in its own time, not on the pictures'
    // stepped clock.
    bool showsChosen(const QString &node) {
        return wait(
            [&] {
                const QQuickItem *card = shown(u"proxyCard_"_s + node);
                return card && card->property("isSelected").toBool();
            },
            20000);
    }
    void useBrightness(bool dark) {
        f.c().config.themeSettingProvider.update([dark](ThemeProps p) {
            p.themeMode = dark ? ThemeMode::dark : ThemeMode::light;
            return p;
        });
        EXPECT_TRUE(wait([dark] { return Theme::instance().isDark() == dark; }));
    }
    const QStringList &notices = f.notices;
};

}  // namespace

TEST(ProxiesView, TheOpenTabIsTheProfilesCurrentGroup) {
    ViewRig r;
    // A profile without a current group opens the first tab and makes it current.
    EXPECT_TRUE(r.wait([&] { return r.currentGroup() == u"Main"_s; }));
    EXPECT_TRUE(r.shown(u"proxiesTab_Main"_s)->property("open").toBool());
    EXPECT_EQ(r.shown(u"proxiesPages"_s)->property("currentIndex").toInt(), 0);

    r.tap(u"proxiesTab_Auto"_s);
    EXPECT_TRUE(r.wait([&] { return r.currentGroup() == u"Auto"_s; }));
    EXPECT_TRUE(r.wait([&] { return r.shown(u"proxyCard_Osaka 01"_s) != nullptr; }));
    r.settle(300);  // the tab slides in
    EXPECT_TRUE(r.shown(u"proxiesTab_Auto"_s)->property("open").toBool());
    EXPECT_FALSE(r.shown(u"proxiesTab_Main"_s)->property("open").toBool());

    // A new selection changes neither the bar nor the open tab.
    QQuickItem *const bar = r.shown(u"proxiesTabs"_s);
    QQuickItem *const tab = r.shown(u"proxiesTab_Auto"_s);
    r.tap(u"proxyCard_Osaka 02"_s);
    EXPECT_TRUE(r.wait([&] { return r.stored(u"Auto"_s) == u"Osaka 02"_s; }));
    r.settle(200);
    EXPECT_EQ(r.shown(u"proxiesTab_Auto"_s), tab);
    EXPECT_EQ(r.shown(u"proxiesTabs"_s), bar);
    EXPECT_EQ(r.currentGroup(), u"Auto"_s);
}

TEST(ProxiesView, ACardTapFollowsItsGroupsType) {
    ViewRig r;
    struct Row {
        const char *tab;
        const char *card;
        const char *group;
        std::optional<QString> stored;  // the group's stored choice after the tap
        bool notice;
    };
    for (const Row &row : {
             Row{"Main", "Tokyo 03", "Main", u"Tokyo 03"_s, false},
             Row{"Auto", "Osaka 02", "Auto", u"Osaka 02"_s, false},
             // Tapping an automatic group's pinned node clears the pin.
             Row{"Auto", "Osaka 02", "Auto", std::nullopt, false},
             Row{"Balance", "Seoul 01", "Balance", std::nullopt, true},
         }) {
        SCOPED_TRACE(row.card);
        r.tap(u"proxiesTab_"_s + QLatin1String(row.tab));
        ASSERT_TRUE(r.wait([&] { return r.shown(u"proxyCard_"_s + QLatin1String(row.card)) != nullptr; }));
        r.settle(300);
        const qsizetype noticesBefore = r.notices.size();
        r.tap(u"proxyCard_"_s + QLatin1String(row.card));
        const QString g = QLatin1String(row.group);
        EXPECT_TRUE(r.wait([&] {
            const auto s = r.stored(g);
            return row.stored ? s == row.stored : (!s || s->isEmpty());
        }));
        EXPECT_EQ(r.notices.size() > noticesBefore, row.notice);
        if (row.stored && g == u"Auto"_s) {
            EXPECT_TRUE(r.wait([&] { return r.shown(u"proxyPin_"_s + *row.stored) != nullptr; }));
        }
    }
    EXPECT_EQ(r.shown(u"proxyPin_Osaka 02"_s), nullptr);
}

TEST(ProxiesView, LocateBringsTheSelectedCardEightBelowTheTop) {
    ViewRig r;
    QQuickItem *const grid = r.shown(u"proxyGroup_Main"_s);
    ASSERT_NE(grid, nullptr);
    // A card near the end can only come as far as the end of the list.
    for (const auto &[node, capped] : {std::pair{u"Tokyo 10"_s, false}, {u"Tokyo 40"_s, true}}) {
        SCOPED_TRACE(node.toStdString());
        r.store(u"Main"_s, node);
        r.settle(200);
        r.tap(u"proxiesLocate"_s);
        r.settle(500);  // the 300 ms scroll
        QQuickItem *const card = r.shown(u"proxyCard_"_s + node);
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->property("isSelected").toBool());
        if (capped) {
            EXPECT_TRUE(grid->property("atYEnd").toBool());
        } else {
            EXPECT_NEAR(card->mapToItem(grid, QPointF(0, 0)).y(), 8, 0.5);
        }
    }

    // A group that fits on the screen stays where it is.
    r.tap(u"proxiesTab_Auto"_s);
    ASSERT_TRUE(r.wait([&] { return r.shown(u"proxyGroup_Auto"_s) != nullptr; }));
    r.settle(300);
    QQuickItem *const small = r.shown(u"proxyGroup_Auto"_s);
    const double before = small->property("contentY").toDouble();
    r.tap(u"proxiesLocate"_s);
    r.settle(500);
    EXPECT_EQ(small->property("contentY").toDouble(), before);
}

TEST(ProxiesView, TheFloatingDelayTestRunsOnceAndComesBack) {
    ViewRig r;
    ASSERT_TRUE(r.f.startEngine());
    r.tap(u"proxiesTab_Auto"_s);
    ASSERT_TRUE(r.wait([&] { return r.shown(u"proxyCard_Osaka 01"_s) != nullptr; }));
    r.settle(300);
    const qint64 before = r.f.c().app.sortNumProvider.value();
    QQuickItem *const button = r.shown(u"proxiesDelayTest"_s);
    ASSERT_NE(button, nullptr);
    r.tap(u"proxiesDelayTest"_s);
    r.tap(u"proxiesDelayTest"_s);
    // Each finished test raises the sort counter once.
    ASSERT_TRUE(r.wait([&] { return r.f.c().app.sortNumProvider.value() > before; }, 20000));
    EXPECT_TRUE(r.wait([&] { return button->property("shown").toDouble() == 1.0; }));
    r.settle(300);
    EXPECT_EQ(r.f.c().app.sortNumProvider.value(), before + 1);
    // Every node of the open group has a result now.
    for (const QString &node : {u"Osaka 01"_s, u"Osaka 02"_s, u"Osaka 03"_s})
        EXPECT_TRUE(r.wait([&] { return r.shown(u"proxyDelay_"_s + node) != nullptr; })) << node.toStdString();
}

TEST(ProxiesView, TheMenuOffersProvidersOnlyWhileTheEngineReportsAny) {
    ViewRig r;
    r.tap(u"proxiesMenu"_s);
    ASSERT_TRUE(r.wait([&] { return r.shown(u"popupEntry_0"_s) != nullptr; }));
    EXPECT_EQ(r.shown(u"popupEntry_1"_s), nullptr);
    QTest::keyClick(&r.view, Qt::Key_Escape);
    ASSERT_TRUE(r.wait([&] { return r.shown(u"popupEntry_0"_s) == nullptr; }));

    r.f.c().app.providersProvider.set(makeShared<QList<ExternalProvider>>(someProviders()));
    r.settle(100);
    r.tap(u"proxiesMenu"_s);
    ASSERT_TRUE(r.wait([&] { return r.shown(u"popupEntry_1"_s) != nullptr; }));
    r.settle(300);
    r.tap(u"popupEntry_1"_s);
    ASSERT_TRUE(r.wait([&] { return r.shown(u"providersView"_s) != nullptr; }));
    r.settle(500);
    // Only a provider the engine downloads syncs on its own; each can upload.
    for (const auto &[name, syncs] : {std::pair{u"Remote"_s, true}, {u"Local"_s, false}, {u"Ads"_s, true}}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_NE(r.shown(u"providerUpload_"_s + name), nullptr);
        EXPECT_EQ(r.shown(u"providerSync_"_s + name) != nullptr, syncs);
    }
    EXPECT_EQ(r.shown(u"providerItem_Other"_s), nullptr);
    EXPECT_EQ(r.shown(u"providerLine_Local"_s), nullptr);  // never updated
    QQuickItem *line = r.shown(u"providerLine_Remote"_s);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->property("text").toString().endsWith(u"  ·  12 entries"_s))
        << line->property("text").toString().toStdString();
    EXPECT_FALSE(r.shown(u"providerLine_Ads"_s)->property("text").toString().contains(u"·"_s));

    // While a provider updates, a spinner stands in place of its sync chip.
    const auto updating = r.f.c().view.isUpdatingProvider.watch(u"provider_Remote"_s);
    updating->set(true);
    EXPECT_TRUE(r.wait([&] { return r.shown(u"providerSyncing_Remote"_s) != nullptr; }));
    EXPECT_EQ(r.shown(u"providerSync_Remote"_s), nullptr);
    EXPECT_NE(r.shown(u"providerSync_Ads"_s), nullptr);
    updating->set(false);
    EXPECT_TRUE(r.wait([&] { return r.shown(u"providerSync_Remote"_s) != nullptr; }));
    EXPECT_EQ(r.shown(u"providerSyncing_Remote"_s), nullptr);
}

TEST(ProxiesView, TheSettingsEntryOpensTheDisplaySettings) {
    ViewRig r;
    r.tap(u"proxiesMenu"_s);
    ASSERT_TRUE(r.wait([&] { return r.shown(u"popupEntry_0"_s) != nullptr; }));
    r.settle(300);
    r.tap(u"popupEntry_0"_s);
    ASSERT_TRUE(r.wait([&] { return r.shown(u"proxiesSettingSheet"_s) != nullptr; }));
    r.settle(500);
    // Choosing the list layout swaps the page behind the sheet at once.
    r.tap(u"proxiesOption_type_1"_s);
    EXPECT_TRUE(r.wait([&] { return r.shown(u"proxiesListView"_s) != nullptr; }));
    EXPECT_EQ(r.shown(u"proxiesTabView"_s), nullptr);
}

TEST(ProxiesView, AnOverflowingTabBarOffersEveryGroupInASheet) {
    ViewRig r;
    EXPECT_EQ(r.shown(u"proxiesGroupMenu"_s), nullptr);  // three short names fit
    QList<Group> many;
    for (int i = 1; i <= 30; ++i) many.push_back(group(u"Group %1"_s.arg(i), GroupType::Selector, 2, u"G%1"_s.arg(i)));
    r.f.c().app.groupsProvider.set(makeShared<QList<Group>>(many));
    ASSERT_TRUE(r.wait([&] { return r.shown(u"proxiesGroupMenu"_s) != nullptr; }));
    r.settle(300);
    r.tap(u"proxiesGroupMenu"_s);
    ASSERT_TRUE(r.wait([&] { return r.shown(u"proxiesGroupCard_Group 24"_s) != nullptr; }));
    r.settle(500);
    EXPECT_TRUE(r.shown(u"proxiesGroupCard_Group 1"_s)->property("isSelected").toBool());
    r.tap(u"proxiesGroupCard_Group 24"_s);
    EXPECT_TRUE(r.wait([&] { return r.currentGroup() == u"Group 24"_s; }));
    EXPECT_TRUE(r.wait([&] { return r.shown(u"proxiesGroupSheet"_s) == nullptr; }));
    EXPECT_TRUE(r.wait([&] { return r.shown(u"proxyCard_G24 01"_s) != nullptr; }));
}

TEST(ProxiesView, Pictures) {
    PELKO_PICTURES_ONLY();
    const auto prepare = [](ViewRig &r, bool dark) {
        // One node of each delay look.
        const QString url = r.f.c().config.appSettingProvider.value().testUrl;
        for (const auto &[node, delay] : {std::pair{u"Tokyo 01"_s, 120}, {u"Tokyo 03"_s, -1}, {u"Tokyo 04"_s, 700}})
            r.f.c().app.setDelay(url, node, delay);
        r.store(u"Main"_s, u"Tokyo 02"_s);
        EXPECT_TRUE(r.showsChosen(u"Tokyo 02"_s));
        r.useBrightness(dark);
        dashboard_pictures::advance(1200);
    };
    for (const bool dark : {false, true}) {
        ViewRig r;
        prepare(r, dark);
        dashboard_pictures::check(r.view, u"proxies_view"_s);
    }
    dashboard_pictures::Language persian(u"fa"_s);
    ViewRig r;
    prepare(r, false);
    dashboard_pictures::check(r.view, u"proxies_view_fa"_s);
}

TEST(ProvidersSheet, Pictures) {
    PELKO_PICTURES_ONLY();
    const auto open = [](ViewRig &r, bool dark) {
        r.f.c().app.providersProvider.set(makeShared<QList<ExternalProvider>>(someProviders()));
        r.useBrightness(dark);
        r.tap(u"proxiesMenu"_s);
        r.wait([&] { return r.shown(u"popupEntry_1"_s) != nullptr; });
        dashboard_pictures::advance(600);
        r.tap(u"popupEntry_1"_s);
        r.wait([&] { return r.shown(u"providersView"_s) != nullptr; });
        dashboard_pictures::advance(1200);
    };
    for (const bool dark : {false, true}) {
        ViewRig r;
        open(r, dark);
        dashboard_pictures::check(r.view, u"providers_sheet"_s);
    }
    dashboard_pictures::Language persian(u"fa"_s);
    ViewRig r;
    open(r, false);
    dashboard_pictures::check(r.view, u"providers_sheet_fa"_s);
}

TEST(ProxiesGroupSheet, Pictures) {
    PELKO_PICTURES_ONLY();
    // Names of different lengths, so the lines of the centred wrap differ.
    const auto open = [](ViewRig &r, bool dark) {
        QList<Group> many;
        for (int i = 1; i <= 24; ++i)
            many.push_back(group(i % 4 == 0   ? u"Streaming %1"_s.arg(i)
                                 : i % 3 == 0 ? u"HK %1"_s.arg(i)
                                              : u"Group %1"_s.arg(i),
                                 GroupType::Selector, 2, u"G%1"_s.arg(i)));
        r.f.c().app.groupsProvider.set(makeShared<QList<Group>>(many));
        r.useBrightness(dark);
        r.wait([&] { return r.shown(u"proxiesGroupMenu"_s) != nullptr; });
        dashboard_pictures::advance(600);
        r.tap(u"proxiesGroupMenu"_s);
        r.wait([&] { return r.shown(u"proxiesGroupSheet"_s) != nullptr; });
        dashboard_pictures::advance(1200);
    };
    for (const bool dark : {false, true}) {
        ViewRig r;
        open(r, dark);
        dashboard_pictures::check(r.view, u"proxies_group_sheet"_s);
    }
    dashboard_pictures::Language persian(u"fa"_s);
    ViewRig r;
    open(r, false);
    dashboard_pictures::check(r.view, u"proxies_group_sheet_fa"_s);
}

TEST(ProxiesView, TheSearchTextKeepsMatchingNodesAndHidesEmptiedGroups) {
    ViewRig r;
    const auto query = r.f.c().view.queryProvider.watch(QueryTag::proxies);
    query->set(u"OSAKA 0"_s);
    ASSERT_TRUE(r.wait([&] { return r.shown(u"proxiesTab_Main"_s) == nullptr; }));
    EXPECT_NE(r.shown(u"proxiesTab_Auto"_s), nullptr);
    EXPECT_EQ(r.shown(u"proxiesTab_Balance"_s), nullptr);
    EXPECT_TRUE(r.wait([&] { return r.shown(u"proxyCard_Osaka 03"_s) != nullptr; }));

    query->set(u"nowhere"_s);
    EXPECT_TRUE(r.wait([&] { return r.shown(u"proxiesEmpty"_s) != nullptr; }));
    EXPECT_EQ(r.shown(u"proxiesTabs"_s), nullptr);
}

TEST(ProxiesView, LeavingThePageLeavesItsSearch) {
    ViewRig r;
    QQuickItem *const page = r.shown(u"proxiesView"_s);
    ASSERT_NE(page, nullptr);
    r.tap(u"searchButton"_s);
    ASSERT_TRUE(r.wait([&] { return page->property("isSearching").toBool(); }));
    // What is typed becomes the page's query.
    const auto query = r.f.c().view.queryProvider.watch(QueryTag::proxies);
    r.settle(300);
    r.tap(u"searchField"_s);
    for (const char key : {'o', 's', 'a', 'k', 'a'}) QTest::keyClick(&r.view, key);
    EXPECT_TRUE(r.wait([&] { return query->value() == u"osaka"_s; })) << query->value().toStdString();
    // A switch to this page's own label keeps the search.
    r.f.c().app.currentPageLabelProvider.set(PageLabel::proxies);
    r.settle(100);
    EXPECT_TRUE(page->property("isSearching").toBool());
    r.f.c().app.currentPageLabelProvider.set(PageLabel::connections);
    EXPECT_TRUE(r.wait([&] { return !page->property("isSearching").toBool(); }));
}

namespace {

// The list layout's flickable and where things sit in its view.
struct ListRig : ViewRig {
    ListRig() : ViewRig(ProxiesType::list) {}
    QQuickItem *list() const { return shown(u"proxiesList"_s); }
    QObject *model() const { return shown(u"proxiesListView"_s)->property("list").value<QObject *>(); }
    double headerHeight() const { return model()->property("headerHeight").toDouble(); }
    double viewHeight() const { return list()->height(); }
    // Scrolls as the list's own scroll offset counts (0: the padding's top in view).
    // Headers made as they come into view play their 300 ms entrance first.
    void scrollTo(double offset) {
        list()->setProperty("contentY", offset - 16);
        settle(400);
    }
    double scroll() const { return list()->property("contentY").toDouble() + 16; }
    double topInView(const QString &name) const {
        QQuickItem *item = shown(name);
        return item ? item->mapToItem(list(), QPointF(0, 0)).y() : -1;
    }
    StringSet unfolded() const {
        const auto profile = f.profile(1);
        return StringSet(QSet<QString>(profile->unfoldSet.values().begin(), profile->unfoldSet.values().end()));
    }
};

}  // namespace

TEST(ProxiesListView, FoldTogglesStoreTheUnfoldedGroupsInTheProfile) {
    ListRig r;
    // The list layout has neither locate button nor floating delay test.
    EXPECT_EQ(r.shown(u"proxiesLocate"_s), nullptr);
    EXPECT_EQ(r.shown(u"proxiesDelayTest"_s), nullptr);
    EXPECT_EQ(r.shown(u"proxyCard_Tokyo 01"_s), nullptr);

    r.tap(u"proxiesHeaderFold_Main"_s);
    ASSERT_TRUE(r.wait([&] { return r.unfolded() == StringSet{u"Main"_s}; }));
    ASSERT_TRUE(r.wait([&] { return r.shown(u"proxyCard_Tokyo 01"_s) != nullptr; }));
    r.settle(400);
    EXPECT_NE(r.shown(u"proxiesHeaderLocate_Main"_s), nullptr);
    // Cards sit in rows below their header, a gap of 8 between.
    EXPECT_NEAR(r.topInView(u"proxyCard_Tokyo 01"_s), r.topInView(u"proxiesHeader_Main"_s) + r.headerHeight() + 8, 0.5);

    // The header card itself folds too.
    r.settle(300);
    r.tap(u"proxiesHeader_Main"_s);
    ASSERT_TRUE(r.wait([&] { return r.unfolded() == StringSet{}; }));
    EXPECT_TRUE(r.wait([&] { return r.shown(u"proxyCard_Tokyo 01"_s) == nullptr; }));
}

TEST(ProxiesListView, AFoldFirstBringsItsHeaderIntoView) {
    ListRig r;
    // A fold lays the list out anew; the rows it drops must not read their
    // cards after those are gone.
    QStringList qmlWarnings;
    QObject::connect(r.view.engine(), &QQmlEngine::warnings, [&](const QList<QQmlError> &errors) {
        for (const QQmlError &error : errors) qmlWarnings << error.toString();
    });
    const double h = r.headerHeight();
    // With every group before it folded, Region n's header starts at n·(h + 8).
    const auto topOf = [h](int region) { return region * (h + 8); };

    // Region 12's header cut in half by the bottom of the view.
    r.scrollTo(topOf(12) + h / 2 + 16 - r.viewHeight());
    const QString last = u"proxiesHeader_Region 12"_s;
    ASSERT_NEAR(r.topInView(last) + h / 2, r.viewHeight(), 1);
    QQuickItem *header = r.shown(last);
    QTest::mouseClick(&r.view, Qt::LeftButton, {}, header->mapToScene({header->width() / 3, 6}).toPoint());
    ASSERT_TRUE(r.wait([&] { return r.unfolded() == StringSet{u"Region 12"_s}; }));
    r.settle(400);
    // Its bottom 24 above the end of the scrolled room (the list's padding is 16).
    EXPECT_NEAR(r.topInView(last) + h, r.viewHeight() - 24 + 16, 0.5);

    // Region 03's header cut at the top (its pinned copy, pushed half away by
    // the next header, lies over it) comes to the top.
    r.scrollTo(topOf(3) + h / 2);
    QQuickItem *pinned = r.shown(u"proxiesPinnedHeader_Region 03"_s);
    ASSERT_NE(pinned, nullptr);
    QTest::mouseClick(&r.view, Qt::LeftButton, {},
                      pinned->mapToScene({pinned->width() / 3, pinned->height() - 6}).toPoint());
    ASSERT_TRUE(r.wait([&] { return r.unfolded() == StringSet{u"Region 12"_s, u"Region 03"_s}; }));
    r.settle(400);
    EXPECT_NEAR(r.scroll(), topOf(3), 0.5);
    r.settle(300);
    EXPECT_TRUE(qmlWarnings.isEmpty()) << qmlWarnings.join(u'\n').toStdString();
}

TEST(ProxiesListView, ThePinnedHeaderIsPushedUpByTheNextOne) {
    ListRig r;
    const double h = r.headerHeight();
    QQuickItem *pinned = r.shown(u"proxiesPinned"_s);
    ASSERT_NE(pinned, nullptr);
    EXPECT_NE(r.shown(u"proxiesPinnedHeader_Main"_s), nullptr);
    EXPECT_EQ(pinned->y(), 0);
    // Region 01's header starts at h + 8: 30 before it, it has pushed Main's up by h + 8 − 30.
    r.scrollTo(h + 8 - 30);
    EXPECT_NEAR(pinned->y(), -(h + 8 - 30), 0.5);
    EXPECT_NE(r.shown(u"proxiesPinnedHeader_Main"_s), nullptr);
    // Past its offset it is pinned itself; with every group folded the next
    // header is always near enough to push.
    r.scrollTo(h + 8 + 4);
    EXPECT_NEAR(pinned->y(), -4, 0.5);
    EXPECT_NE(r.shown(u"proxiesPinnedHeader_Region 01"_s), nullptr);
}

TEST(ProxiesListView, TheHeaderIconFollowsTheIconStyle) {
    ListRig r;
    const double row = r.headerHeight() - 16;  // inside the header's padding of 8
    struct Row {
        ProxiesIconStyle style;
        bool tile;
        bool icon;
        double textStart;  // from the header's left edge
    };
    for (const Row &row_ : {
             Row{ProxiesIconStyle::none, false, false, 8},
             Row{ProxiesIconStyle::standard, true, false, 8 + row + 16},
             Row{ProxiesIconStyle::icon, false, true, 8 + row - 8 + 16},
         }) {
        SCOPED_TRACE(static_cast<int>(row_.style));
        r.f.c().config.proxiesStyleSettingProvider.update([&row_](ProxiesStyleProps p) {
            p.iconStyle = row_.style;
            return p;
        });
        ASSERT_TRUE(r.wait([&] { return (r.shown(u"proxiesHeaderTile_Main"_s) != nullptr) == row_.tile; }));
        EXPECT_EQ(r.shown(u"proxiesHeaderIcon_Main"_s) != nullptr, row_.icon);
        QQuickItem *const header = r.shown(u"proxiesHeader_Main"_s);
        QQuickItem *const line = r.shown(u"proxiesHeaderLine_Main"_s);
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(r.wait([&] { return std::abs(line->mapToItem(header, QPointF(0, 0)).x() - row_.textStart) < 0.5; }))
            << line->mapToItem(header, QPointF(0, 0)).x();
    }
}

TEST(ProxiesListView, LocateBringsTheSelectedCardUnderThePinnedHeader) {
    ListRig r;
    r.tap(u"proxiesHeaderFold_Main"_s);
    ASSERT_TRUE(r.wait([&] { return r.shown(u"proxiesHeaderLocate_Main"_s) != nullptr; }));
    r.store(u"Main"_s, u"Tokyo 22"_s);
    r.settle(200);
    r.tap(u"proxiesHeaderLocate_Main"_s);
    // The pinned box is the header and 16 above, 8 below it. The 300 ms
    // scroll takes longer on a busy machine: wait for where it ends.
    EXPECT_TRUE(r.wait([&] { return std::abs(r.topInView(u"proxyCard_Tokyo 22"_s) - (r.headerHeight() + 24)) < 0.5; }))
        << r.topInView(u"proxyCard_Tokyo 22"_s);
    ASSERT_NE(r.shown(u"proxyCard_Tokyo 22"_s), nullptr);
    EXPECT_TRUE(r.shown(u"proxyCard_Tokyo 22"_s)->property("isSelected").toBool());
    r.settle(200);  // and it stays there
    EXPECT_NEAR(r.topInView(u"proxyCard_Tokyo 22"_s), r.headerHeight() + 24, 0.5);
}

// Headers are pooled like rows: the pool holds some beyond reach, which do
// not play their entrance there but as they come into reach, while one that
// stays in reach does not play it again.
TEST(ProxiesListView, AHeaderPlaysItsEntranceAsItComesIntoReach) {
    ListRig r;
    r.tap(u"proxiesHeaderFold_Main"_s);
    ASSERT_TRUE(r.wait([&] { return r.shown(u"proxiesHeaderLocate_Main"_s) != nullptr; }));
    r.settle(400);
    // Main's 30 cards push Region 01 beyond the 200 of reach below the view.
    QQuickItem *const next = r.shown(u"proxiesHeader_Region 01"_s);
    ASSERT_NE(next, nullptr);
    const double reachEnd = r.list()->property("contentY").toDouble() + r.viewHeight() + 200;
    ASSERT_GT(next->y(), reachEnd);
    EXPECT_EQ(next->opacity(), 0);
    EXPECT_FALSE(next->property("inReach").toBool());
    QQuickItem *const main = r.shown(u"proxiesHeader_Main"_s);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->opacity(), 1);

    // Into reach, still below the view: it starts its entrance at once; Main,
    // still in reach, keeps its look.
    r.list()->setProperty("contentY", next->y() - r.viewHeight() - 100);
    EXPECT_TRUE(next->property("inReach").toBool());
    EXPECT_LT(next->opacity(), 0.5);
    EXPECT_EQ(main->opacity(), 1);
    r.settle(400);
    EXPECT_EQ(next->opacity(), 1);
    EXPECT_EQ(next->scale(), 1);
}

TEST(ProxiesListView, AHeadersDelayTestRunsOnceAtATime) {
    ListRig r;
    const auto testGroups = r.f.c().app.groupsProvider.value();
    ASSERT_TRUE(r.f.startEngine());
    // The engine's first report of its groups replaces the test's: put them back after it.
    r.wait([&] { return r.f.c().app.groupsProvider.value() != testGroups; }, 1000);
    r.f.c().app.groupsProvider.set(makeShared<QList<Group>>(listGroups()));
    r.tap(u"proxiesHeaderFold_Region 01"_s);
    ASSERT_TRUE(r.wait([&] { return r.shown(u"proxiesHeaderDelayTest_Region 01"_s) != nullptr; }));
    r.settle(300);
    const qint64 before = r.f.c().app.sortNumProvider.value();
    const auto testing = [&] {
        const QObject *page = r.shown(u"proxiesListView"_s)->property("model").value<QObject *>();
        return page->property("testingGroups").toMap().contains(u"Region 01"_s);
    };
    r.tap(u"proxiesHeaderDelayTest_Region 01"_s);
    EXPECT_TRUE(testing());
    // The second press neither starts a test nor reaches the card beneath (a fold).
    r.tap(u"proxiesHeaderDelayTest_Region 01"_s);
    // The button comes back when the test ends; every node has a result then.
    ASSERT_TRUE(r.wait([&] { return !testing(); }, 20000));
    EXPECT_EQ(r.unfolded(), StringSet{u"Region 01"_s});
    for (const QString &node : {u"Node 1 01"_s, u"Node 1 04"_s})
        EXPECT_TRUE(r.wait([&] { return r.shown(u"proxyDelay_"_s + node) != nullptr; }, 300)) << node.toStdString();
    // One finished test raises the sort counter once.
    r.settle(200);
    EXPECT_EQ(r.f.c().app.sortNumProvider.value(), before + 1);
}

TEST(ProxiesListView, Pictures) {
    PELKO_PICTURES_ONLY();
    const auto prepare = [](ListRig &r, bool dark) {
        const QString url = r.f.c().config.appSettingProvider.value().testUrl;
        for (const auto &[node, delay] : {std::pair{u"Node 1 01"_s, 120}, {u"Node 1 02"_s, -1}, {u"Node 1 03"_s, 700}})
            r.f.c().app.setDelay(url, node, delay);
        r.store(u"Main"_s, u"Tokyo 17"_s);
        r.store(u"Region 01"_s, u"Node 1 03"_s);
        ProxiesControllerExt::updateCurrentUnfoldSet(r.f.ctl(), OrderedStringSet{u"Main"_s, u"Region 01"_s});
        r.useBrightness(dark);
        // Region 01's header 40 below the top: it pushes Main's pinned copy up.
        const QQuickItem *first = nullptr;
        ASSERT_TRUE(r.wait([&] { return (first = r.shown(u"proxyCard_Tokyo 01"_s)) != nullptr; }, 20000));
        const double h = r.headerHeight();
        const double cells = first->height();
        const qint64 columns = r.model()->property("columns").toLongLong();
        const double mainEnd = h + 8 + double((30 + columns - 1) / columns) * (cells + 8);
        r.scrollTo(mainEnd - 40);
        EXPECT_TRUE(r.showsChosen(u"Node 1 03"_s));
        dashboard_pictures::advance(1200);
    };
    for (const bool dark : {false, true}) {
        ListRig r;
        prepare(r, dark);
        dashboard_pictures::check(r.view, u"proxies_list"_s);
    }
    dashboard_pictures::Language persian(u"fa"_s);
    ListRig r;
    prepare(r, false);
    dashboard_pictures::check(r.view, u"proxies_list_fa"_s);
}
