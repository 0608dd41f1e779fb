// The state container's rules: when a change is passed on, in which order
// listeners see it, how families are keyed, how long members live, how
// asynchronous cells drop superseded runs, and how seeds work.

#include "container_fixture.h"

#include "providers/cells/async_derived_cell.h"
#include "support/task_await.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <QCoroTimer>

using namespace Qt::StringLiterals;

namespace {

TEST(Container, AnEqualValueTellsNobodyAndRecomputesNothing) {
    ContainerFixture f;
    auto tray = f.c().services.trayStateProvider.watch();
    Recorder<AppSettingProps> settings(f.c().config.appSettingProvider);
    Recorder<TrayState> trayCalls(tray->cell);
    const quint64 before = tray->evaluations();

    f.c().config.appSettingProvider.set(AppSettingProps{});  // a copy, equal field by field
    f.c().app.runTimeProvider.set(std::nullopt);
    f.drain();
    EXPECT_TRUE(settings.calls.isEmpty());
    EXPECT_TRUE(trayCalls.calls.isEmpty());
    EXPECT_EQ(tray->evaluations(), before);
    EXPECT_TRUE(f.saved.isEmpty());
}

TEST(Container, NarrowedWatchesIgnoreChangesOutsideTheirPart) {
    ContainerFixture f;
    auto tray = f.c().services.trayStateProvider.watch();
    auto dashboard = f.c().groups.dashboardStateProvider.watch();
    auto isStart = f.c().layout.isStartProvider.watch();
    auto proxy = f.c().services.proxyStateProvider.watch();
    const quint64 trayRuns = tray->evaluations(), dashboardRuns = dashboard->evaluations();
    const quint64 startRuns = isStart->evaluations(), proxyRuns = proxy->evaluations();

    // Another field of the same settings record.
    f.c().config.appSettingProvider.update([](AppSettingProps a) {
        a.onlyStatisticsProxy = !a.onlyStatisticsProxy;
        return a;
    });
    EXPECT_EQ(tray->evaluations(), trayRuns);
    EXPECT_EQ(dashboard->evaluations(), dashboardRuns);

    // The run time ticking once the connection runs.
    f.c().app.runTimeProvider.set(1000);
    const quint64 startedRuns = isStart->evaluations(), trayStarted = tray->evaluations();
    EXPECT_TRUE(isStart->value());
    for (qint64 t = 2000; t <= 5000; t += 1000) f.c().app.runTimeProvider.set(t);
    EXPECT_EQ(isStart->evaluations(), startedRuns);
    EXPECT_EQ(tray->evaluations(), trayStarted);
    EXPECT_EQ(proxy->evaluations(), proxyRuns + 1);
    EXPECT_EQ(startedRuns, startRuns + 1);
}

TEST(Container, ListenersRunQueuedWithPreviousAndNextAndNeverForTheStartValue) {
    ContainerFixture f;
    auto &page = f.c().app.currentPageLabelProvider;
    page.set(PageLabel::profiles);  // before listening: not reported
    Recorder<PageLabel> first(page);
    Recorder<PageLabel> second(page);

    page.set(PageLabel::proxies);
    EXPECT_TRUE(first.calls.isEmpty());  // nothing runs inside the change itself
    f.drain();
    page.set(PageLabel::logs);
    f.drain();
    const QList<std::pair<PageLabel, PageLabel>> expected{{PageLabel::profiles, PageLabel::proxies},
                                                          {PageLabel::proxies, PageLabel::logs}};
    EXPECT_EQ(first.calls, expected);
    EXPECT_EQ(second.calls, expected);
}

TEST(Container, FamilyMembersWithEqualKeysAreOneCell) {
    ContainerFixture f;
    auto &family = f.c().lookups.getDelayProvider;
    auto a = family.watch(DelayKey{u"node"_s, u"http://t"_s});
    auto b = family.watch(DelayKey{u"node"_s, u"http://t"_s});  // an equal record, made anew
    auto other = family.watch(DelayKey{u"node"_s, std::nullopt});
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), other.get());
    EXPECT_EQ(family.watchers(DelayKey{u"node"_s, u"http://t"_s}), 2);

    auto &query = f.c().view.queryProvider;
    auto q1 = query.watch(QueryTag::proxies);
    query(QueryTag::proxies).set(u"HK"_s);
    EXPECT_EQ(q1->value(), u"HK"_s);  // the change made through one reference is seen through the other
}

TEST(Container, DisposableMembersStartAgainOnceNothingWatchesThemAndLongLivedOnesStay) {
    ContainerFixture f;
    {
        auto search = f.c().view.queryProvider.watch(QueryTag::proxies);
        search->set(u"tokyo"_s);
        f.c().view.loadingProvider(LoadingTag::profiles).set(true);
        f.drain();
        EXPECT_EQ(f.c().view.queryProvider(QueryTag::proxies).value(), u"tokyo"_s);
    }
    // Let go and watched again within the same turn: kept.
    {
        auto again = f.c().view.queryProvider.watch(QueryTag::proxies);
        EXPECT_EQ(again->value(), u"tokyo"_s);
    }
    f.drain();
    EXPECT_FALSE(f.c().view.queryProvider.contains(QueryTag::proxies));
    EXPECT_EQ(f.c().view.queryProvider(QueryTag::proxies).value(), QString());
    EXPECT_TRUE(f.c().view.loadingProvider(LoadingTag::profiles).value());

    // A derived member goes with its last watcher and lets go of its inputs.
    auto list = f.c().groups.proxiesListStateProvider.watch();
    EXPECT_EQ(f.c().view.queryProvider.watchers(QueryTag::proxies), 1);
    list.reset();
    f.drain();
    EXPECT_FALSE(f.c().groups.proxiesListStateProvider.exists());
    EXPECT_FALSE(f.c().view.queryProvider.contains(QueryTag::proxies));
}

TEST(Container, ANewSearchTextRecomputesTheListAndDropsEmptyGroups) {
    ContainerFixture f;
    Group g;
    g.name = u"Proxy"_s;
    g.hidden = false;
    g.all = {Proxy{u"hk-1"_s, u"Shadowsocks"_s, {}}, Proxy{u"jp-1"_s, u"Shadowsocks"_s, {}}};
    Group other = g;
    other.name = u"Auto"_s;
    other.all = {Proxy{u"jp-2"_s, u"Vmess"_s, {}}};
    f.c().app.groupsProvider.set(makeShared<QList<Group>>(QList<Group>{g, other}));
    auto list = f.c().groups.proxiesListStateProvider.watch();
    auto search = f.c().view.queryProvider.watch(QueryTag::proxies);
    search->set(u"HK"_s);
    ASSERT_EQ(list->value().groups.size(), 1);
    EXPECT_EQ(list->value().groups[0].name, u"Proxy"_s);
    EXPECT_EQ(list->value().groups[0].all.size(), 1);
    EXPECT_EQ(list->value().groups[0].all[0].name, u"hk-1"_s);
}

// A computation that waits for a timer of its own length, so a later one can
// overtake an earlier one.
struct Slow {
    int value = 0;
    int delayMs = 0;
    bool fail = false;
    bool operator==(const Slow &) const = default;
};

QCoro::Task<AsyncStep<int>> slowCompute(Slow in) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(in.delayMs);
    co_await timer;
    if (in.fail) co_return AsyncStep<int>::failure(u"boom"_s);
    co_return AsyncStep<int>::data(in.value * 10);
}

// A waiter woken by the end of one computation while the inputs have already
// changed again waits for the computation of the new inputs: it reported
// "timed out" at once, and the boot then never applied the subscription.
TEST(AsyncDerivedCell, AWaiterWokenAsTheInputsChangeAgainWaitsForTheNewValue) {
    StateCell<Slow> input(Slow{1, 5, false});
    AsyncDerivedCell<Slow, int> cell([&input] { return input.value(); }, slowCompute);
    auto first = cell.next(std::chrono::seconds(5));
    ASSERT_EQ(awaitTask(first).data, 10);

    QObject context;
    cell.cell().listen(&context, [&](const AsyncValue<int> &, const AsyncValue<int> &next) {
        if (next.value == 20 && !next.isLoading) input.set(Slow{3, 5, false});
    });
    input.set(Slow{2, 20, false});
    auto settled = cell.next(std::chrono::seconds(5));
    const Result<int> r = awaitTask(settled);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.data, 30);
}

TEST(AsyncDerivedCell, ASupersededRunIsDroppedAndTheLastDataStaysThroughRecomputationAndErrors) {
    StateCell<Slow> input(Slow{1, 5, false});
    AsyncDerivedCell<Slow, int> cell([&input] { return input.value(); }, slowCompute);
    EXPECT_TRUE(cell.state().isLoading);
    auto first = cell.next(std::chrono::seconds(5));
    EXPECT_EQ(awaitTask(first).data, 10);

    QList<AsyncValue<int>> seen;
    QObject context;
    cell.cell().listen(&context, [&](const AsyncValue<int> &, const AsyncValue<int> &next) { seen.push_back(next); });

    input.set(Slow{2, 200, false});  // slow, overtaken
    ASSERT_TRUE(spinUntil([&] { return cell.state().isLoading; }));
    EXPECT_EQ(cell.state().value, 10);  // still offers the last data while computing
    input.set(Slow{3, 5, false});
    auto settled = cell.next(std::chrono::seconds(5));
    EXPECT_EQ(awaitTask(settled).data, 30);
    // Long enough for the overtaken run to end: its result never shows.
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(300);
    ASSERT_TRUE(spinUntil([&] { return !wait.isActive(); }));
    EXPECT_EQ(cell.state().value, 30);
    for (const auto &v : seen) EXPECT_NE(v.value, 20);

    input.set(Slow{4, 5, true});
    auto failed = cell.next(std::chrono::seconds(5));
    const Result<int> r = awaitTask(failed);
    EXPECT_TRUE(r.isError());
    EXPECT_EQ(r.message, u"boom"_s);
    EXPECT_EQ(cell.state().value, 30);  // the error keeps the last data
    EXPECT_FALSE(cell.state().isLoading);
}

TEST(Container, SeedsComeInTheirOrderAndNeverFollowLaterChanges) {
    AppState start = AppState::initial(Brightness::dark, 10);
    start.sortNum = 7;
    Config config;
    config.currentProfileId = 3;
    config.overrideDns = true;
    Overrides overrides = buildAppStateOverrides(start) + buildConfigOverrides(config);

    QStringList names;
    for (const Override &o : overrides) names.push_back(QString::fromLatin1(o.cell));
    ASSERT_EQ(names.size(), 32);
    EXPECT_EQ(names.mid(0, 3), (QStringList{u"initProvider"_s, u"backBlockProvider"_s, u"currentPageLabelProvider"_s}));
    EXPECT_EQ(names[20], u"coreStatusProvider"_s);
    EXPECT_EQ(names.mid(21, 2), (QStringList{u"appSettingProvider"_s, u"windowSettingProvider"_s}));
    EXPECT_EQ(names.last(), u"patchClashConfigProvider"_s);

    ContainerFixture f(overrides);
    EXPECT_EQ(f.c().app.sortNumProvider.value(), 7);
    EXPECT_EQ(f.c().app.versionProvider.value(), 10);
    EXPECT_EQ(f.c().app.systemBrightnessProvider.value(), Brightness::dark);
    EXPECT_EQ(f.c().config.currentProfileIdProvider.value(), 3);
    EXPECT_EQ(f.c().currentConfig(), config);
    EXPECT_TRUE(f.saved.isEmpty());  // seeding is not a change

    start.sortNum = 99;  // the seeds hold the values they were built with
    f.c().app.sortNumProvider.set(8);
    for (const Override &o : overrides) o.seed(f.c());
    EXPECT_EQ(f.c().app.sortNumProvider.value(), 7);
}

}  // namespace
