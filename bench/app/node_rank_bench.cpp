// Ranking the nodes of the "All" tab again after a test of all nodes: every
// node has a fresh delay, a third a probe record, some a scheduler weight.
// Must stay well inside one 60 Hz frame (16 ms) at 5,000 nodes; the sizes
// show how the cost grows (the fitted order is printed last).

#include "views/dashboard/nodes/node_rows.h"

#include <benchmark/benchmark.h>

#include <QHash>

using namespace Qt::StringLiterals;

static void BM_RerankAfterTestAll(benchmark::State &state) {
    const int n = int(state.range(0));
    Group main;
    main.name = u"Main"_s;
    main.all.append(Proxy{u"Auto"_s, u"URLTest"_s, std::nullopt});
    Group autoGroup;
    autoGroup.name = u"Auto"_s;
    autoGroup.type = GroupType::URLTest;
    QHash<QString, qint64> delays;
    QHash<QString, NodeProbeRecord> records;
    const char *regions[] = {"US", "JP", "DE", "HK", "Sweden", "UK"};
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(regions[i % 6]) + u" node "_s + QString::number(i);
        main.all.append(Proxy{name, u"Shadowsocks"_s, std::nullopt});
        autoGroup.all.append(Proxy{name, u"Shadowsocks"_s, std::nullopt});
        delays.insert(name, i % 7 == 0 ? -1 : 40 + (i * 37) % 900);
        if (i % 3 == 0) records.insert(name, NodeProbeRecord{i % 9 != 0, 30 + i % 200, {}});
    }
    NodeListInputs in;
    in.region = u"All"_s;
    in.groups = {main};
    in.engineGroups = {main, autoGroup};
    NodeRankPorts ports;
    ports.delayOf = [&delays](const QString &name) -> std::optional<qint64> {
        auto it = delays.constFind(name);
        return it == delays.cend() ? std::nullopt : std::optional<qint64>(*it);
    };
    ports.recordOf = [&records](const QString &name) -> std::optional<NodeProbeRecord> {
        auto it = records.constFind(name);
        return it == records.cend() ? std::nullopt : std::optional<NodeProbeRecord>(*it);
    };
    ports.weightOf = [](const QString &name) -> std::optional<double> {
        return name.endsWith(u'5') ? std::optional<double>(2.0) : std::nullopt;
    };
    ports.isAvoided = [](const QString &name) { return name.endsWith(u'8'); };
    for (auto _ : state) benchmark::DoNotOptimize(buildNodeRows(in, ports));
    state.SetComplexityN(n);
}
BENCHMARK(BM_RerankAfterTestAll)->Arg(500)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();
