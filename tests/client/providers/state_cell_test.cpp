// State cells: when watchers are told, and in which order bindings and
// watchers run.

#include "models/clash_config/rule.h"
#include "models/group.h"
#include "providers/app/app_cells.h"
#include "providers/cells/async_cell.h"
#include "providers/config/config_cells.h"
#include "providers/cells/state_cell.h"

#include <QCoreApplication>
#include <QList>
#include <QObject>

#include <gtest/gtest.h>

namespace {

void drain() { QCoreApplication::sendPostedEvents(); }

template <class T>
struct Counter {
    explicit Counter(StateCell<T> &cell) {
        cell.listen(&context, [this](const T &prev, const T &next) {
            ++calls;
            last = {prev, next};
        });
    }
    QObject context;
    int calls = 0;
    std::optional<std::pair<T, T>> last;
};

TEST(StateCell, RecordCellNotifiesOnceForARealChangeAndNeverForAnEqualValue) {
    StateCell<AppSettingProps> cell;
    Counter<AppSettingProps> counter(cell);

    cell.set(AppSettingProps{});  // equal, field by field
    drain();
    EXPECT_EQ(counter.calls, 0);

    AppSettingProps changed;
    changed.autoRun = true;
    cell.set(changed);
    cell.set(changed);  // equal to the value just set
    drain();
    EXPECT_EQ(counter.calls, 1);
    EXPECT_FALSE(counter.last->first.autoRun);
    EXPECT_TRUE(counter.last->second.autoRun);
}

TEST(StateCell, ScalarCellTellsOnceForTwoEqualSets) {
    StateCell<bool> init(false);
    Counter<bool> counter(init);
    init.set(true);
    init.set(true);
    drain();
    EXPECT_EQ(counter.calls, 1);
}

TEST(StateCell, ListCellComparesByIdentity) {
    Group g;
    g.name = QStringLiteral("G");
    auto first = makeShared<QList<Group>>(QList<Group>{g});
    StateCell<Shared<QList<Group>>> groups(first);
    Counter<Shared<QList<Group>>> counter(groups);

    groups.set(first);  // the very same list object
    drain();
    EXPECT_EQ(counter.calls, 0);

    groups.set(makeShared<QList<Group>>(QList<Group>{g}));  // equal elements, new object
    drain();
    EXPECT_EQ(counter.calls, 1);
}

TEST(StateCell, UpdateWithANoneResultChangesNothing) {
    StateCell<std::optional<DAVProps>> dav(
        DAVProps{QStringLiteral("u"), QStringLiteral("me"), QString(), QStringLiteral("f")});
    Counter<std::optional<DAVProps>> counter(dav);
    dav.update([](const std::optional<DAVProps> &) -> std::optional<DAVProps> { return std::nullopt; });
    drain();
    EXPECT_EQ(counter.calls, 0);
    ASSERT_TRUE(dav.value().has_value());

    // GCC 12 inlines the optional's move in optimised builds and then takes
    // its engaged payload for uninitialised (a known false positive of
    // -Wmaybe-uninitialized on optionals); warnings are errors, so the one
    // diagnostic is silenced here only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    dav.update([](std::optional<DAVProps> d) {
        d->fileName = QStringLiteral("g");
        return d;
    });
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    drain();
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(dav.value()->fileName, QStringLiteral("g"));
}

TEST(StateCell, DerivedBindingIsCurrentWhenWatchersRun) {
    StateCell<qint64> source(1);
    StateCell<qint64> derived;
    derived.bindTo([&] { return source.value() * 10; });
    Counter<qint64> derivedCounter(derived);

    QObject context;
    qint64 seenBySourceWatcher = -1;
    source.listen(&context, [&](const qint64 &, const qint64 &) { seenBySourceWatcher = derived.value(); });

    source.set(2);
    EXPECT_EQ(derived.value(), 20);  // already re-evaluated, before any watcher ran
    EXPECT_EQ(seenBySourceWatcher, -1);
    drain();
    EXPECT_EQ(seenBySourceWatcher, 20);
    EXPECT_EQ(derivedCounter.calls, 1);

    source.set(2);  // no change at the source: nothing downstream either
    drain();
    EXPECT_EQ(derivedCounter.calls, 1);
}

// A flood of changes between two turns of the event loop (a thousand log
// lines) reaches each watcher as one call: from what it last saw to the
// newest value, in the order the changes came, and never lost.
TEST(StateCell, ABurstReachesEachWatcherAsOneCallWithTheLatestValue) {
    StateCell<int> cell(0);
    Counter<int> first(cell);
    Counter<int> second(cell);
    for (int n = 1; n <= 1000; ++n) cell.set(n);
    drain();
    for (const Counter<int> *c : {&first, &second}) {
        EXPECT_EQ(c->calls, 1);
        EXPECT_EQ(c->last, std::make_pair(0, 1000));
    }

    // The next change after a call is told on its own, from where it stood.
    cell.set(1001);
    drain();
    EXPECT_EQ(first.calls, 2);
    EXPECT_EQ(first.last, std::make_pair(1000, 1001));

    // A burst that ends where it began tells nobody.
    cell.set(5);
    cell.set(1001);
    drain();
    EXPECT_EQ(first.calls, 2);
}

TEST(StateCell, AChangeMadeByAWatcherIsToldAgain) {
    StateCell<int> cell(0);
    QObject context;
    QList<std::pair<int, int>> seen;
    cell.listen(&context, [&](const int &prev, const int &next) {
        seen.push_back({prev, next});
        if (next == 2) cell.set(3);
    });
    cell.set(1);
    cell.set(2);
    drain();
    drain();
    EXPECT_EQ(seen, (QList<std::pair<int, int>>{{0, 2}, {2, 3}}));
}

TEST(StateCell, WatcherEndsWithItsContext) {
    StateCell<int> cell(0);
    int calls = 0;
    {
        QObject context;
        cell.listen(&context, [&](const int &, const int &) { ++calls; });
        cell.set(1);
    }  // the queued call finds its context gone
    cell.set(2);
    drain();
    EXPECT_EQ(calls, 0);
}

TEST(ConfigCells, DocumentIsRebuiltOnlyForRealChanges) {
    ConfigCells cells;
    Counter<Config> counter(cells.configProvider);

    cells.appSettingProvider.set(AppSettingProps{});
    cells.hotKeyActionsProvider.update([](const Shared<QList<HotKeyAction>> &l) { return l; });
    drain();
    EXPECT_EQ(counter.calls, 0);

    cells.networkSettingProvider.update([](NetworkProps n) {
        n.systemProxy = false;
        return n;
    });
    drain();
    EXPECT_EQ(counter.calls, 1);
    EXPECT_FALSE(cells.configProvider.value().networkProps.systemProxy);

    // A new list object with the same bindings: the list cell tells its
    // watchers, the rebuilt document is equal and tells nobody.
    cells.hotKeyActionsProvider.set(makeShared<QList<HotKeyAction>>());
    drain();
    EXPECT_EQ(counter.calls, 1);

    Config restored;
    restored.overrideDns = true;
    restored.currentProfileId = 42;
    restored.hotKeyActions = {HotKeyAction{HotAction::view, 4, {}}};
    cells.apply(restored);
    drain();
    EXPECT_EQ(counter.calls, 2);
    EXPECT_EQ(cells.configProvider.value(), restored);
}

TEST(AsyncCell, SettingAValueMakesItLoadedAndEqualListsTellNobody) {
    AsyncCell<QList<Rule>> rules;
    int calls = 0;
    QObject context;
    rules.listen(&context, [&](const AsyncValue<QList<Rule>> &, const AsyncValue<QList<Rule>> &) { ++calls; });
    EXPECT_TRUE(rules.state().isLoading);

    const QList<Rule> list{Rule{1, QStringLiteral("MATCH,DIRECT"), std::nullopt}};
    rules.setValue(list);
    drain();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(rules.state().isLoading);
    EXPECT_EQ(rules.state().value, list);

    rules.setValue(QList<Rule>{Rule{1, QStringLiteral("MATCH,DIRECT"), std::nullopt}});
    drain();
    EXPECT_EQ(calls, 1);

    // Lists of ids are held by identity: a new list object always tells.
    AsyncCell<Shared<QList<qint64>>> disabled;
    int idCalls = 0;
    disabled.listen(&context, [&](const auto &, const auto &) { ++idCalls; });
    disabled.setValue(makeShared<QList<qint64>>(QList<qint64>{1}));
    drain();
    disabled.setValue(makeShared<QList<qint64>>(QList<qint64>{1}));
    drain();
    EXPECT_EQ(idCalls, 2);
}

}  // namespace

namespace {

TEST(AppCells, RingsAndTheDelayTableAreReplacedOnEveryRealChange) {
    AppCells cells(AppState::initial(Brightness::light, 10));
    Counter<Ring<Log>> logs(cells.logsProvider);
    Counter<Shared<DelayMap>> delays(cells.delayDataSourceProvider);

    const Ring<Log> before = cells.logsProvider.value();
    Log line;
    line.payload = QStringLiteral("hello");
    cells.addLog(line);
    drain();
    cells.addLog(line);
    drain();
    EXPECT_EQ(logs.calls, 2);  // every addition is a new ring, so every one is told
    EXPECT_EQ(cells.logsProvider.value()->size(), 2);
    EXPECT_EQ(cells.logsProvider.value()->maxLength(), 1000);
    EXPECT_EQ(before->size(), 0);  // the old ring is left as it was

    cells.setDelay(QStringLiteral("u"), QStringLiteral("n"), 120);
    cells.setDelay(QStringLiteral("u"), QStringLiteral("n"), 120);  // equal: nothing
    drain();
    EXPECT_EQ(delays.calls, 1);
    EXPECT_EQ(cells.delayDataSourceProvider.value()->value(QStringLiteral("u")).value(QStringLiteral("n")), 120);
}

}  // namespace
