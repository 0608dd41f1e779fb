// The proxies page's list layout over 200 groups of 500 nodes (100,000 cards,
// every group unfolded): building its items and offsets, which happens on
// every change of the groups, the fold set or the text scale, and a locate,
// which runs on a button press and must not be felt.

#include "views/proxies/proxy_list_layout.h"
#include "views/proxies/proxy_list_model.h"
#include "views/proxies/proxy_metrics.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kGroups = 200;
constexpr int kNodes = 500;
constexpr qint64 kColumns = 4;
constexpr double kHeaderHeight = 70;
constexpr double kCellHeight = 106;

struct Sample {
    QList<Group> groups;
    StringSet unfolded;
};

const Sample &sample() {
    static const Sample s = [] {
        Sample out;
        QSet<QString> names;
        for (int g = 0; g < kGroups; ++g) {
            Group group;
            group.name = QStringLiteral("Group %1").arg(g);
            for (int n = 0; n < kNodes; ++n)
                group.all.push_back(Proxy{QStringLiteral("Node %1-%2").arg(g).arg(n), QStringLiteral("Vmess"), {}});
            names.insert(group.name);
            out.groups.push_back(std::move(group));
        }
        out.unfolded = StringSet(std::move(names));
        return out;
    }();
    return s;
}

void BM_BuildListLayout(benchmark::State &state) {
    const Sample &s = sample();
    for (auto _ : state) {
        ProxyListLayout layout = buildProxyListLayout(s.groups, s.unfolded, kColumns, kHeaderHeight, kCellHeight);
        benchmark::DoNotOptimize(layout.contentHeight);
    }
}
BENCHMARK(BM_BuildListLayout)->Unit(benchmark::kMillisecond);

// The model the view reads: items, offsets and a reset, as every change of
// the groups or the fold set makes it.
void BM_SetGroupsOfTheListModel(benchmark::State &state) {
    const Sample &s = sample();
    ProxyListModel model;
    // Alternate the fold set (one group more or less) so every round lays
    // all 100,000 cards out anew.
    QSet<QString> allButOne = s.unfolded.values();
    allButOne.remove(s.groups.constFirst().name);
    const StringSet oneFolded(std::move(allButOne));
    bool folded = false;
    for (auto _ : state) {
        model.setGroups(s.groups, folded ? oneFolded : s.unfolded, kColumns, kHeaderHeight, kCellHeight);
        folded = !folded;
        benchmark::DoNotOptimize(model.contentHeight());
    }
}
BENCHMARK(BM_SetGroupsOfTheListModel)->Unit(benchmark::kMillisecond);

// One delay result while a view shows about a screen of rows: only the rows
// read are computed again, and only the one holding the node is announced.
void BM_DelayResultInTheListModel(benchmark::State &state) {
    const Sample &s = sample();
    ProxyListModel model;
    model.setGroups(s.groups, s.unfolded, kColumns, kHeaderHeight, kCellHeight);
    const auto groups = makeShared<QList<Group>>(s.groups);
    const QString url = QStringLiteral("http://test");
    DelayMap delays;
    model.setLookups(RowLookupInputs{groups, {}, makeShared<DelayMap>(delays), url});
    constexpr int kShownFrom = 20000;  // somewhere in the middle of the list
    for (int row = kShownFrom; row < kShownFrom + 20; ++row) benchmark::DoNotOptimize(model.cards(row));
    const QString node = model.data(model.index(kShownFrom + 2), ProxyListModel::nodesRole).toStringList().first();
    qint64 delay = 100;
    int announced = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&announced] { ++announced; });
    const quint64 before = model.liveEvaluations();
    for (auto _ : state) {
        delays[url][node] = ++delay;
        model.setLookups(RowLookupInputs{groups, {}, makeShared<DelayMap>(delays), url});
    }
    state.counters["rows_announced_per_result"] = double(announced) / double(state.iterations());
    state.counters["items_computed_per_result"] = double(model.liveEvaluations() - before) / double(state.iterations());
}
BENCHMARK(BM_DelayResultInTheListModel)->Unit(benchmark::kMicrosecond);

// A locate in the last group for its last node: the name search is the
// whole cost, so the worst case is measured.
void BM_LocateLastNode(benchmark::State &state) {
    const Sample &s = sample();
    const ProxyListLayout layout = buildProxyListLayout(s.groups, s.unfolded, kColumns, kHeaderHeight, kCellHeight);
    const qsizetype last = s.groups.size() - 1;
    const QString selected = s.groups.at(last).all.constLast().name;
    const ScrollRange range{.scroll = 0, .viewport = 800, .min = 0, .max = layout.contentHeight - 800};
    for (auto _ : state) {
        const double row =
            selectedRowOffset(selectedProxyIndex(s.groups.at(last).all, selected), kColumns, kCellHeight);
        const double target = listLocateTarget(groupHeaderOffset(layout.headerOffsets, last, range.max), row, range);
        benchmark::DoNotOptimize(target);
    }
}
BENCHMARK(BM_LocateLastNode)->Unit(benchmark::kMicrosecond);

// The pinned header follows every scroll step.
void BM_PinnedHeaderPerScrollStep(benchmark::State &state) {
    const Sample &s = sample();
    const ProxyListLayout layout = buildProxyListLayout(s.groups, s.unfolded, kColumns, kHeaderHeight, kCellHeight);
    double scroll = 0;
    for (auto _ : state) {
        scroll = scroll + 97 > layout.contentHeight ? 0 : scroll + 97;
        benchmark::DoNotOptimize(pinnedHeaderAt(layout.headerOffsets, scroll, kHeaderHeight));
    }
}
BENCHMARK(BM_PinnedHeaderPerScrollStep);

}  // namespace
