// The proxies page's tab layout over a real controller, under synthetic
// input: the open tab is the profile's current group, a card tap follows its
// group's type, locate brings the selected card to the top, the floating
// delay test runs once however often it is pressed; its pictures.

#include "home_rig.h"

#include "controller/proxies_controller_ext.h"

#include "dashboard/pictures.h"
#include "support/quick_view.h"
#include "widgets/theme.h"
#include "support/qt_tree_path.h"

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

struct ViewRig : HomeRig {
    ViewRig() {
        f.addProfile(1, standardProfile());
        f.c().app.groupsProvider.set(makeShared<QList<Group>>(QList<Group>{
            group(u"Main"_s, GroupType::Selector, 40, u"Tokyo"_s),
            group(u"Auto"_s, GroupType::URLTest, 3, u"Osaka"_s),
            group(u"Balance"_s, GroupType::LoadBalance, 3, u"Seoul"_s),
        }));
        f.ctl().global().setNotifierSink([this](const QString &text, const auto &) { notices.push_back(text); });
        showUrl(QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_PROXIES_VIEW_HOST)));
        wait([&] { return shown(u"proxyCard_Tokyo 01"_s) != nullptr; });
        settle();
    }
    void settle(int ms = 400) {
        wait([] { return false; }, ms);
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
        ProxiesControllerExt::updateCurrentSelectedMap(f.ctl(), g, node);
    }
    void useBrightness(bool dark) {
        f.c().config.themeSettingProvider.update([dark](ThemeProps p) {
            p.themeMode = dark ? ThemeMode::dark : ThemeMode::light;
            return p;
        });
        EXPECT_TRUE(wait([dark] { return Theme::instance().isDark() == dark; }));
    }
    QStringList notices;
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
    EXPECT_TRUE(r.shown(u"proxiesTab_Auto"_s)->property("open").toBool());
    EXPECT_FALSE(r.shown(u"proxiesTab_Main"_s)->property("open").toBool());

    // A new selection changes neither the bar nor the open tab.
    QQuickItem *const bar = r.shown(u"proxiesTabs"_s);
    QQuickItem *const tab = r.shown(u"proxiesTab_Auto"_s);
    r.tap(u"proxyCard_Osaka 02"_s);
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

TEST(ProxiesView, Pictures) {
    PELKO_PICTURES_ONLY();
    const auto prepare = [](ViewRig &r, bool dark) {
        // One node of each delay look.
        const QString url = r.f.c().config.appSettingProvider.value().testUrl;
        for (const auto &[node, delay] : {std::pair{u"Tokyo 01"_s, 120}, {u"Tokyo 03"_s, -1}, {u"Tokyo 04"_s, 700}})
            r.f.c().app.setDelay(url, node, delay);
        r.store(u"Main"_s, u"Tokyo 02"_s);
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
