/*
 * Checks when the state cells call their listeners. Setting the same object again tells nobody,
 * while for shared sets and lists a new object counts as a change even if its contents are equal.
 * Each test changes a cell, delivers the posted events with drain and only then reads the number
 * of calls.
 */
#include "providers/cells/async_cell.h"
#include "providers/app/view_cells.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Delivers the queued events at once, since these tests run no event loop. A count read before
// this could miss a pending call.
void drain() { QCoreApplication::sendPostedEvents(); }

// Counts the calls of one cell's listener. The lambda keeps this, which stays valid because the
// QObject member makes the struct impossible to copy.
template <class T>
struct Counter {
    explicit Counter(StateCell<T> &cell) {
        cell.listen(&context, [this](const T &, const T &) { ++calls; });
    }
    QObject context;
    int calls = 0;
};

}  // namespace

TEST(ViewCells, EachKeyHasItsOwnCell) {
    ViewCells cells;
    // Search texts are disposable: watched for the test's length.
    const auto search = cells.queryProvider.watch(QueryTag::proxies);
    Counter<QString> proxies(*search);
    Counter<bool> profiles(cells.loadingProvider(LoadingTag::profiles));
    Counter<bool> backup(cells.loadingProvider(LoadingTag::backup_restore));

    cells.queryProvider(QueryTag::proxies).set(u"hk"_s);
    // Repeating the same text before the drain must still end in a single call.
    cells.queryProvider(QueryTag::proxies).set(u"hk"_s);
    cells.loadingProvider(LoadingTag::profiles).set(true);
    cells.loadingProvider(LoadingTag::profiles).set(true);
    drain();
    EXPECT_EQ(proxies.calls, 1);
    EXPECT_EQ(profiles.calls, 1);
    // A change under one loading tag must not reach a listener of another.
    EXPECT_EQ(backup.calls, 0);
    EXPECT_FALSE(cells.loadingProvider(LoadingTag::backup_restore).value());
    EXPECT_FALSE(cells.isUpdatingProvider(u"provider-a"_s).value());
}

TEST(ViewCells, SelectionsCompareByIdentity) {
    ViewCells cells;
    const auto watched = cells.selectedItemsProvider.watch(u"rules"_s);  // selections are disposable
    auto &cell = *watched;
    Counter<Shared<QSet<QString>>> counter(cell);
    EXPECT_TRUE(cell.value()->isEmpty());

    const auto current = cell.value();
    cell.set(current);  // the same set object
    drain();
    EXPECT_EQ(counter.calls, 0);

    cell.set(makeShared<QSet<QString>>(*current));  // an equal copy is a new value
    drain();
    EXPECT_EQ(counter.calls, 1);
    // Other keys keep their own value.
    EXPECT_TRUE(cells.selectedItemsProvider(u"scripts"_s).value()->isEmpty());
    // Both sets are empty, yet they are different objects, so the two values are unequal.
    EXPECT_NE(cells.selectedItemsProvider(u"scripts"_s).value(), cell.value());
}

TEST(ViewCells, NetworkDetectionStartsLoadingAndComparesByValue) {
    ViewCells cells;
    auto &cell = cells.networkDetectionProvider;
    EXPECT_EQ(cell.value(), (NetworkDetectionState{true, std::nullopt}));
    Counter<NetworkDetectionState> counter(cell);
    cell.update([](NetworkDetectionState s) {
        s.isLoading = false;
        s.ipInfo = IpInfo{u"1.2.3.4"_s, u"DE"_s};
        return s;
    });
    // The update and this equal record are drained together and must give one call, not two.
    cell.set(NetworkDetectionState{false, IpInfo{u"1.2.3.4"_s, u"DE"_s}});  // equal record
    drain();
    EXPECT_EQ(counter.calls, 1);
}

TEST(AsyncCellValue, IdentityListsTellOnEveryNewList) {
    // A list of ids held by identity: a new list object tells, even when equal.
    AsyncCell<Shared<QList<qint64>>> ids;
    int calls = 0;
    QObject context;
    ids.listen(&context, [&](const auto &, const auto &) { ++calls; });
    const auto list = makeShared<QList<qint64>>(QList<qint64>{1, 2});
    ids.setValue(list);
    ids.setValue(list);
    drain();
    EXPECT_EQ(calls, 1);
    // Setting a value also ends the loading state.
    EXPECT_FALSE(ids.state().isLoading);
    ids.setValue(makeShared<QList<qint64>>(QList<qint64>{1, 2}));
    drain();
    EXPECT_EQ(calls, 2);
}
