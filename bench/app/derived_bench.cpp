// Recomputing the derived state after the engine reports its groups: 50
// groups of 500 nodes, with the cells a home page and a proxies page watch,
// and the same with every group's row model. An equal group list must
// recompute nothing past the first step.

#include "views/proxies/proxy_rows_model.h"
#include "common/debouncer.h"
#include "database/database.h"
#include "providers/state_container.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

QList<Group> engineGroups(int variant) {
    QList<Group> groups;
    for (int g = 0; g < 50; ++g) {
        Group group;
        group.name = QStringLiteral("Group %1").arg(g);
        group.type = g % 5 == 0 ? GroupType::URLTest : GroupType::Selector;
        group.hidden = false;
        group.testUrl = g % 2 ? std::optional<QString>(QStringLiteral("http://test/%1").arg(g)) : std::nullopt;
        for (int n = 0; n < 500; ++n)
            group.all.push_back(Proxy{QStringLiteral("node-%1-%2").arg(g).arg(n), QStringLiteral("Vmess"), {}});
        // The engine's pick moves, and the last node's name changes with it.
        group.now = group.all[(variant + g) % 500].name;
        group.all.last().name = QStringLiteral("node-%1-last-%2").arg(g).arg(variant);
        groups.push_back(std::move(group));
    }
    return groups;
}

struct Watched {
    explicit Watched(StateContainer &c)
        : current(c.groups.currentGroupsStateProvider.watch()), filtered(c.groups.filterGroupsStateProvider.watch({})),
          list(c.groups.proxiesListStateProvider.watch()), tab(c.groups.proxiesTabStateProvider.watch()),
          tray(c.services.trayStateProvider.watch()), navigation(c.navigation.navigationItemsStateProvider.watch()) {
        for (int g = 0; g < 50; ++g)
            selected.push_back(c.lookups.getSelectedProxyNameProvider.watch(QStringLiteral("Group %1").arg(g)));
    }
    // Computations past the first step (the copy of the groups and each
    // group's own pick).
    [[nodiscard]] quint64 downstream() const {
        return filtered->evaluations() + list->evaluations() + tab->evaluations() + tray->evaluations() +
               navigation->evaluations();
    }
    Watch<Derived<GroupsState>> current, filtered;
    Watch<Derived<ProxiesListState>> list;
    Watch<Derived<ProxiesTabState>> tab;
    Watch<Derived<TrayState>> tray;
    Watch<Derived<NavigationItemsState>> navigation;
    std::vector<Watch<Derived<std::optional<QString>>>> selected;
};

struct Setup {
    QTemporaryDir dir;
    Database db{dir.filePath(QStringLiteral("database.sqlite"))};
    Debouncer debouncer;
    std::unique_ptr<StateContainer> container;
    Setup() {
        StateContainerDeps deps;
        deps.database = &db;
        deps.debouncer = &debouncer;
        container = std::make_unique<StateContainer>(std::move(deps), Overrides{});
        container->config.patchClashConfigProvider.update([](ClashConfig c) {
            c.mode = Mode::rule;
            return c;
        });
    }
};

void BM_GroupsChange_Cells(benchmark::State &state) {
    Setup s;
    Watched w(*s.container);
    const QList<Group> lists[2] = {engineGroups(0), engineGroups(1)};
    int i = 0;
    for (auto _ : state) {
        s.container->app.groupsProvider.set(makeShared<QList<Group>>(lists[i++ % 2]));
        benchmark::DoNotOptimize(w.list->value());
    }
}
BENCHMARK(BM_GroupsChange_Cells)->Unit(benchmark::kMillisecond);

void BM_GroupsChange_CellsAndRowModels(benchmark::State &state) {
    Setup s;
    Watched w(*s.container);
    std::vector<std::unique_ptr<ProxyRowsModel>> rows;
    for (int g = 0; g < 50; ++g) {
        rows.push_back(std::make_unique<ProxyRowsModel>());
        rows.back()->follow(*s.container);
        rows.back()->setGroupName(QStringLiteral("Group %1").arg(g));
    }
    const QList<Group> lists[2] = {engineGroups(0), engineGroups(1)};
    int i = 0;
    for (auto _ : state) {
        s.container->app.groupsProvider.set(makeShared<QList<Group>>(lists[i++ % 2]));
        QCoreApplication::processEvents();  // the models refresh at the end of the turn
    }
}
BENCHMARK(BM_GroupsChange_CellsAndRowModels)->Unit(benchmark::kMillisecond);

void BM_EqualGroupsChange(benchmark::State &state) {
    Setup s;
    Watched w(*s.container);
    const QList<Group> list = engineGroups(0);
    s.container->app.groupsProvider.set(makeShared<QList<Group>>(list));
    const quint64 before = w.downstream();
    for (auto _ : state) {
        // A new list object with equal content, as a repeated engine answer.
        s.container->app.groupsProvider.set(makeShared<QList<Group>>(list));
    }
    state.counters["downstream_recomputes"] = double(w.downstream() - before);
}
BENCHMARK(BM_EqualGroupsChange)->Unit(benchmark::kMillisecond);

}  // namespace
