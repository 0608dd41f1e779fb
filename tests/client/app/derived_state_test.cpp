// The derived view state: layout thresholds, column counts, which groups a
// mode shows, search, and the lookups through nested groups.

#include "container_fixture.h"

#include "support/task_await.h"

#include "common/common_print.h"
#include "models/common/navigation_item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

NavigationItem item(PageLabel label, QList<NavigationItemMode> modes) {
    NavigationItem i;
    i.label = label;
    i.modes = std::move(modes);
    return i;
}

// The shell's entries: dashboard everywhere, proxies and tools for one layout
// each.
QList<NavigationItem> entries(const NavigationInputs &) {
    using M = NavigationItemMode;
    // The order matters as well: in the desktop layout dashboard is index 0 and proxies index 1,
    // which the index test relies on.
    return {item(PageLabel::dashboard, {M::mobile, M::desktop}), item(PageLabel::proxies, {M::desktop}),
            item(PageLabel::tools, {M::mobile})};
}

// Leaves the database, the debouncer and the save function unset, because ContainerFixture fills
// those in itself. The seed colour is fixed and differs from the other colours used in the
// settings test, so a scheme built from it can be recognised.
StateContainerDeps withEntries() {
    StateContainerDeps deps;
    deps.navigationItems = entries;
    deps.systemSeedColor = [](Brightness) { return pelko::color::Argb(0xFF00AA00u); };
    return deps;
}

// The hidden flag defaults to false and not to unset, since rule mode lists only groups whose flag
// is explicitly false. Members are plain proxies even when they carry the name of another group;
// nesting comes from the matching names alone.
Group group(const QString &name, GroupType type, QList<QString> members, std::optional<bool> hidden = false,
            std::optional<QString> now = std::nullopt, std::optional<QString> testUrl = std::nullopt) {
    Group g;
    g.name = name;
    g.type = type;
    g.hidden = hidden;
    g.now = std::move(now);
    g.testUrl = std::move(testUrl);
    for (const QString &m : members) g.all.push_back(Proxy{m, u"Shadowsocks"_s, std::nullopt});
    return g;
}

void setGroups(StateContainer &c, QList<Group> groups) {
    c.app.groupsProvider.set(makeShared<QList<Group>>(std::move(groups)));
}

TEST(DerivedState, ViewModeAndNavigationFollowTheWidthThresholds) {
    struct Row {
        double width;
        ViewMode mode;
        QList<PageLabel> shown;
    };
    // NaN compares false with every number, so a width that is not a number fails any "at most"
    // test. The expected result is the widest mode, desktop.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QList<PageLabel> mobile{PageLabel::dashboard, PageLabel::tools};
    const QList<PageLabel> desktop{PageLabel::dashboard, PageLabel::proxies};
    // Both limits belong to the narrower mode: 600 is still mobile and 600.5 is laptop, 840 is
    // still laptop and 840.5 is desktop. Laptop and desktop show the same entries.
    const Row rows[] = {
        {0, ViewMode::mobile, mobile},    {600, ViewMode::mobile, mobile},     {600.5, ViewMode::laptop, desktop},
        {840, ViewMode::laptop, desktop}, {840.5, ViewMode::desktop, desktop}, {nan, ViewMode::desktop, desktop},
    };
    ContainerFixture f({}, withEntries());
    // Watched once for all rows, so the same cell has to follow each change of width.
    auto nav = f.c().navigation.currentNavigationItemsStateProvider.watch();
    for (const Row &r : rows) {
        f.c().app.viewSizeProvider.set(QSizeF(r.width, 760));
        EXPECT_EQ(f.c().layout.viewModeProvider.value(), r.mode) << r.width;
        EXPECT_EQ(f.c().layout.isMobileViewProvider.value(), r.mode == ViewMode::mobile) << r.width;
        QList<PageLabel> labels;
        for (const auto &i : nav->value().value) labels.push_back(i.label);
        EXPECT_EQ(labels, r.shown) << r.width;
    }
}

TEST(DerivedState, ThePageWithoutAnEntryInTheLayoutIsIndexZero) {
    ContainerFixture f({}, withEntries());
    auto state = f.c().navigation.navigationStateProvider.watch();
    // A width of 1000 is above 840, so the desktop entries apply: dashboard, then proxies.
    f.c().app.viewSizeProvider.set(QSizeF(1000, 760));
    f.c().app.currentPageLabelProvider.set(PageLabel::proxies);
    EXPECT_EQ(state->value().currentIndex, 1);
    f.c().app.currentPageLabelProvider.set(PageLabel::tools);  // a mobile-only entry
    EXPECT_EQ(state->value().currentIndex, 0);
}

TEST(DerivedState, ProxyAndProfileColumnsFollowTheContentWidth) {
    struct Row {
        // The width of the content, without the sidebar; the loop adds the sidebar's 100 to get
        // the window's width.
        double width;
        ProxiesLayout layout;
        qint64 proxyColumns;
        qint64 profileColumns;
    };
    // The proxy columns match the width divided by 250, rounded up and at least 2, with one less
    // for loose and one more for tight: 501 gives 3, and 1120 gives 5, less 1 for loose, so 4. The
    // profile columns match the width divided by 280, rounded down and at least 1: 559 gives 1,
    // 560 gives 2, 1120 gives 4.
    const Row rows[] = {
        {0, ProxiesLayout::standard, 2, 1},   {0, ProxiesLayout::loose, 1, 1},      {0, ProxiesLayout::tight, 3, 1},
        {500, ProxiesLayout::standard, 2, 1}, {501, ProxiesLayout::standard, 3, 1}, {559, ProxiesLayout::tight, 4, 1},
        {560, ProxiesLayout::standard, 3, 2}, {1120, ProxiesLayout::loose, 4, 4},
    };
    ContainerFixture f;
    auto proxies = f.c().groups.getProxiesColumnsProvider.watch();
    auto profiles = f.c().groups.profilesStateProvider.watch();
    f.c().app.sideWidthProvider.set(100);
    for (const Row &r : rows) {
        f.c().app.viewSizeProvider.set(QSizeF(r.width + 100, 760));  // the sidebar takes its part
        f.c().config.proxiesStyleSettingProvider.update([&](ProxiesStyleProps p) {
            p.layout = r.layout;
            return p;
        });
        EXPECT_EQ(proxies->value(), r.proxyColumns) << r.width;
        EXPECT_EQ(profiles->value().columns, r.profileColumns) << r.width;
    }
}

TEST(DerivedState, EachModeShowsItsGroups) {
    // One group for each case: the GLOBAL group, an ordinary one, a hidden one and one whose
    // hidden flag is unset. Rule mode keeps only the ordinary one, so an unset flag counts like a
    // hidden one there. Global mode keeps all four in the engine's order, and direct mode shows
    // none.
    const QList<Group> engine{
        group(u"GLOBAL"_s, GroupType::Selector, {u"Proxy"_s}, false),
        group(u"Proxy"_s, GroupType::Selector, {u"a"_s}, false, u"a"_s),
        group(u"Hidden"_s, GroupType::Selector, {u"b"_s}, true),
        group(u"NoFlag"_s, GroupType::URLTest, {u"c"_s}, std::nullopt),
    };
    struct Row {
        Mode mode;
        QList<QString> names;
    };
    const Row rows[] = {
        {Mode::rule, {u"Proxy"_s}},
        {Mode::global, {u"GLOBAL"_s, u"Proxy"_s, u"Hidden"_s, u"NoFlag"_s}},
        {Mode::direct, {}},
    };
    ContainerFixture f;
    setGroups(f.c(), engine);
    auto current = f.c().groups.currentGroupsStateProvider.watch();
    auto tray = f.c().services.trayStateProvider.watch();
    for (const Row &r : rows) {
        f.c().config.patchClashConfigProvider.update([&](ClashConfig c) {
            c.mode = r.mode;
            return c;
        });
        QList<QString> names;
        for (const Group &g : current->value().value) {
            names.push_back(g.name);
            // The optional must hold an empty string; an unset one would not compare equal. That
            // goes for "Proxy", which came in with "a" selected, and for the groups that came in
            // with no selection at all.
            EXPECT_EQ(g.now, QString());  // the screens take the selection from the lookups
        }
        EXPECT_EQ(names, r.names);
        // The tray must offer as many groups as the screens do in the same mode.
        EXPECT_EQ(tray->value().groups.size(), r.names.size());
    }
}

TEST(DerivedState, SearchIgnoresCaseAndDropsGroupsWithNoMatch) {
    ContainerFixture f;
    setGroups(f.c(), {group(u"Proxy"_s, GroupType::Selector, {u"hk-01"_s, u"JP-01"_s}),
                      group(u"Video"_s, GroupType::Selector, {u"us-01"_s})});
    // "HK" finds "hk-01" although the case differs. "JP-01" is dropped from its group, and "Video"
    // goes altogether because none of its members match.
    auto filtered = f.c().groups.filterGroupsStateProvider.watch(u"HK"_s);
    ASSERT_EQ(filtered->value().value.size(), 1);
    EXPECT_EQ(filtered->value().value[0].all.size(), 1);
    EXPECT_EQ(filtered->value().value[0].all[0].name, u"hk-01"_s);
    // An empty search is no filter: the result equals the current groups, including their order.
    auto everything = f.c().groups.filterGroupsStateProvider.watch(QString());
    EXPECT_EQ(everything->value(), f.c().groups.currentGroupsStateProvider.read().value());
}

TEST(DerivedState, AnEqualGroupListRecomputesNothingBeyondTheFirstStep) {
    ContainerFixture f;
    const QList<Group> engine{group(u"Proxy"_s, GroupType::Selector, {u"a"_s, u"b"_s})};
    setGroups(f.c(), engine);
    auto current = f.c().groups.currentGroupsStateProvider.watch();
    auto list = f.c().groups.proxiesListStateProvider.watch();
    auto tray = f.c().services.trayStateProvider.watch();
    // Taken after all three cells are watched, so their first evaluations are already counted.
    const quint64 listRuns = list->evaluations(), trayRuns = tray->evaluations();

    // Only the selection differs from the first list. The current groups blank that field, so they
    // come out equal to before and the cells built on them have no reason to run.
    QList<Group> reselected = engine;
    reselected[0].now = u"b"_s;  // the engine picked another node: the lists stay the same
    setGroups(f.c(), reselected);
    EXPECT_EQ(list->evaluations(), listRuns);
    EXPECT_EQ(tray->evaluations(), trayRuns);

    // A third member does change the current groups, so the list runs exactly once more.
    setGroups(f.c(), {group(u"Proxy"_s, GroupType::Selector, {u"a"_s, u"b"_s, u"c"_s})});
    EXPECT_EQ(list->evaluations(), listRuns + 1);
}

TEST(DerivedState, DelayShownForAGroupIsItsNodesUnderTheNearestTestUrl) {
    // A selects group B; B (an automatic group) stands on node C.
    struct Row {
        const char *name;
        // The URLs are tried in the order of these three fields, and a blank one counts as
        // missing.
        std::optional<QString> groupBUrl;
        std::optional<QString> givenUrl;
        QString settingsUrl;
        std::optional<qint64> delay;
    };
    // Each URL has its own delay for node C, so the number shows which URL was used: 11 for B's
    // own, 22 for the given one, 33 for the one in the settings. With no URL left there is no
    // delay, although C has three entries.
    const Row rows[] = {
        {"B's own URL", u"http://b"_s, u"http://given"_s, u"http://settings"_s, 11},
        {"the given URL", std::nullopt, u"http://given"_s, u"http://settings"_s, 22},
        {"blank given URL: the settings'", std::nullopt, u"   "_s, u"http://settings"_s, 33},
        {"no URL anywhere", std::nullopt, std::nullopt, u"  "_s, std::nullopt},
    };
    for (const Row &r : rows) {
        // A new container for each row, so that no delay or setting carries over from the row
        // before.
        ContainerFixture f;
        // The way from A to the node has two different steps: A has no selection of its own and
        // takes B from the profile's map below, while B names C as its current node.
        setGroups(f.c(), {group(u"A"_s, GroupType::Selector, {u"B"_s}),
                          group(u"B"_s, GroupType::URLTest, {u"C"_s, u"D"_s}, false, u"C"_s, r.groupBUrl)});
        Profile p;
        p.id = 1;
        // Used only once this profile is also the current one, hence the id set below.
        p.selectedMap = OrderedStringMap{{u"A"_s, u"B"_s}};
        f.c().profiles.setAndReorder({p});
        f.c().config.currentProfileIdProvider.set(1);
        f.c().config.appSettingProvider.update([&](AppSettingProps a) {
            a.testUrl = r.settingsUrl;
            return a;
        });
        f.c().app.setDelay(u"http://b"_s, u"C"_s, 11);
        f.c().app.setDelay(u"http://given"_s, u"C"_s, 22);
        f.c().app.setDelay(u"http://settings"_s, u"C"_s, 33);
        f.c().app.setDelay(u"http://given"_s, u"A"_s, 99);  // never the group's own entry

        auto delay = f.c().lookups.getDelayProvider.watch(DelayKey{u"A"_s, r.givenUrl});
        EXPECT_EQ(delay->value(), r.delay) << r.name;
    }
}

TEST(DerivedState, DescriptionAndSelectedNameOfNestedGroups) {
    ContainerFixture f;
    // B's selection is an empty string, A's is unset. Neither names a node, so both count as
    // nothing chosen.
    setGroups(f.c(), {group(u"A"_s, GroupType::Selector, {u"B"_s, u"E"_s}),
                      group(u"B"_s, GroupType::Selector, {u"C"_s}, false, QString()),
                      group(u"Auto"_s, GroupType::URLTest, {u"C"_s}, false, u"C"_s)});
    // The name equals that of a group, so the description adds the group's selection in brackets.
    // The node "E" below has no group of its name and is described by its type alone.
    const Proxy groupB{u"B"_s, u"Selector"_s, std::nullopt};
    const Proxy node{u"E"_s, u"Vmess"_s, std::nullopt};
    auto descB = f.c().lookups.getProxyDescProvider.watch(groupB);
    auto descNode = f.c().lookups.getProxyDescProvider.watch(node);
    auto descAuto = f.c().lookups.getProxyDescProvider.watch(Proxy{u"Auto"_s, u"URLTest"_s, std::nullopt});
    EXPECT_EQ(descB->value(), u"Selector(*)"_s);  // nothing chosen in B
    EXPECT_EQ(descNode->value(), u"Vmess"_s);
    EXPECT_EQ(descAuto->value(), u"URLTest(C)"_s);

    auto selectedA = f.c().lookups.getSelectedProxyNameProvider.watch(u"A"_s);
    auto selectedAuto = f.c().lookups.getSelectedProxyNameProvider.watch(u"Auto"_s);
    // An unknown group gives no value at all, whereas a known group without a choice gives an
    // empty string. Callers can tell the two apart.
    auto missing = f.c().lookups.getSelectedProxyNameProvider.watch(u"Gone"_s);
    EXPECT_EQ(selectedA->value(), QString());  // no stored choice, engine has none
    EXPECT_EQ(selectedAuto->value(), u"C"_s);
    EXPECT_EQ(missing->value(), std::nullopt);

    Profile p;
    p.id = 4;
    // The stored choices reach the cells that are already watched: A now answers "E", and B's
    // description changes from "Selector(*)" to "Selector(C)".
    p.selectedMap = OrderedStringMap{{u"A"_s, u"E"_s}, {u"B"_s, u"C"_s}};
    f.c().profiles.setAndReorder({p});
    f.c().config.currentProfileIdProvider.set(4);
    EXPECT_EQ(selectedA->value(), u"E"_s);
    EXPECT_EQ(descB->value(), u"Selector(C)"_s);
}

TEST(DerivedState, SettingsLookups) {
    ContainerFixture f({}, withEntries());
    // An action without a binding still yields a record, with no key and no modifiers, so the
    // caller need not handle a missing one.
    auto unbound = f.c().lookups.getHotKeyActionProvider.watch(HotAction::mode);
    EXPECT_EQ(unbound->value(), (HotKeyAction{HotAction::mode, std::nullopt, {}}));

    f.c().config.themeSettingProvider.update([](ThemeProps t) {
        t.primaryColor = 0xFF3366CC;
        return t;
    });
    // Each call watches a member only for the length of the expression and returns a copy of its
    // value.
    const auto scheme = [&](ColorSchemeKey key) { return f.c().lookups.genColorSchemeProvider.watch(key)->value(); };
    // Read from the settings so that the expected schemes are built with the variant the lookup
    // uses, whatever its default is.
    const auto variant = f.c().config.themeSettingProvider.value().schemeVariant;
    const auto light = pelko::color::Brightness::light;
    EXPECT_EQ(scheme({Brightness::light, std::nullopt, false}),
              pelko::color::generateColorScheme(0xFF3366CC, variant, light));
    EXPECT_EQ(scheme({Brightness::light, std::nullopt, true}),
              pelko::color::generateColorScheme(0xFF00AA00, variant, light));  // the system's colours
    // A colour given in the key goes before the theme's primary colour, which is still 0xFF3366CC
    // here.
    EXPECT_EQ(scheme({Brightness::light, 0xFFAA0000, false}),
              pelko::color::generateColorScheme(0xFFAA0000, variant, light));

    auto params = f.c().services.updateParamsProvider.watch();
    f.c().config.patchClashConfigProvider.update([](ClashConfig c) {
        c.ipv6 = true;
        return c;
    });
    // With the other settings at their defaults, turning IPv6 on in this config alone does not
    // turn it on in the update parameters.
    EXPECT_FALSE(params->value().ipv6);
}

TEST(DerivedState, WithoutACurrentProfileSelectionsAreEmptyAndTheSetUpStateIsTheNullOne) {
    ContainerFixture f;
    auto selected = f.c().lookups.selectedMapProvider.watch();
    auto unfold = f.c().lookups.unfoldSetProvider.watch();
    auto current = f.c().setup.currentSetupStateProvider.watch();
    EXPECT_TRUE(selected->value().isEmpty());
    EXPECT_EQ(unfold->value().size(), 0);
    // The state is computed asynchronously and has no value at first. The assertion stops the test
    // here if none arrives, since the lines below dereference it.
    ASSERT_TRUE(f.waitFor([&] { return current->value().has_value(); }));
    EXPECT_EQ(current->value()->profileId, std::nullopt);
    EXPECT_EQ(current->value()->overwriteType, OverwriteType::standard);
    EXPECT_TRUE(current->value()->addedRules.isEmpty());
    EXPECT_FALSE(current->value()->script.has_value());
}

TEST(DerivedState, SetUpStateFollowsTheCurrentProfileAndKeepsItsMembers) {
    ContainerFixture f;
    Profile p;
    p.id = 7;
    p.lastUpdateDate = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    p.overwriteType = OverwriteType::script;
    f.c().profiles.setAndReorder({p});
    auto current = f.c().setup.currentSetupStateProvider.watch();
    f.c().config.currentProfileIdProvider.set(7);
    // The store's first answer may still land before the written list comes back.
    ASSERT_TRUE(f.waitFor([&] {
        // Waiting for the id alone could end on an interim state for profile 7 that does not yet
        // have the script type, and the checks below would then depend on timing.
        return current->value() && current->value()->profileId == 7 &&
               current->value()->overwriteType == OverwriteType::script;
    }));
    // The date is handed on as milliseconds since the epoch, the same number it was built from.
    EXPECT_EQ(current->value()->profileLastUpdateDate, 1'700'000'000'000);
    EXPECT_EQ(current->value()->overwriteType, OverwriteType::script);
    EXPECT_TRUE(f.c().setup.setupStateProvider.contains(std::optional<qint64>(7)));

    f.c().config.overrideDnsProvider.set(true);
    ASSERT_TRUE(f.waitFor([&] { return current->value() && current->value()->overrideDns; }));
    current.reset();
    // Unwatched members are only removed when queued work runs, so the check below means something
    // only after this drain.
    f.drain();
    EXPECT_TRUE(f.c().setup.setupStateProvider.contains(std::optional<qint64>(7)));  // long-lived
}

TEST(DerivedState, SetUpStateDegradesWhenTheAddedRulesCannotBeRead) {
    QStringList lines;
    // Collects the printed lines, since the failed read shows up there and not in the result.
    CommonPrint::instance().attach({nullptr, [&](const Log &l) { lines.push_back(l.payload); }});

    pelko::testing::TempHome home;
    pelko::testing::TempDir dir;
    dir.write("blocker", "a file where the database folder should be");
    // The path runs through a plain file, so the folder cannot exist and the database cannot be
    // opened, whatever the permissions are.
    Database broken(QString::fromStdString((dir.path() / "blocker" / "database.sqlite").string()));
    Debouncer debouncer;
    StateContainerDeps deps;
    deps.database = &broken;
    deps.debouncer = &debouncer;
    // Built directly, because ContainerFixture would put its own working database into the
    // dependencies. The database and the debouncer are declared earlier, so they outlive the
    // container that holds pointers to them.
    StateContainer c(std::move(deps), {});

    auto member = c.setup.setupStateProvider.watch(std::optional<qint64>(5));
    auto next = member->next(std::chrono::seconds(10));
    const Result<SetupState> state = awaitTask(next);
    // The failed read must not fail the whole state: it still succeeds, carries the profile's id
    // and has an empty rule list.
    ASSERT_TRUE(state.isSuccess()) << state.message.toStdString();
    EXPECT_EQ(state->profileId, 5);
    EXPECT_TRUE(state->addedRules.isEmpty());
    // An empty list alone could also come from a store without rules; this line proves that the
    // read failed and was replaced.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString &l) {
        return l.contains(u"setupState: read extra rules failed, degrade to empty: "_s);
    }));
    CommonPrint::instance().attach({});
}

}  // namespace
