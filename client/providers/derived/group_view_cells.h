#pragma once

// What the dashboard, the proxies page and the profiles page show: the groups
// of the current mode, filtered by the search text, in how many columns; the
// profiles in their columns; the dashboard's cards. All are disposable.

#include "models/state/dashboard_state.h"
#include "models/state/groups_state.h"
#include "models/state/profiles_state.h"
#include "models/state/vm.h"
#include "providers/derived/cell_sources.h"
#include "providers/cells/derived_cell.h"

#include <QList>
#include <QString>

#include <optional>

class LayoutCells;
class LookupCells;

class GroupViewCells {
public:
    GroupViewCells(CellSources sources, LayoutCells &layout, LookupCells &lookups);
    GroupViewCells(const GroupViewCells &) = delete;
    GroupViewCells &operator=(const GroupViewCells &) = delete;

    using TabController = VM2<QList<QString>, std::optional<QString>>;

    LazyCell<Derived<GroupsState>> currentGroupsStateProvider;
    CellFamily<QString, Derived<GroupsState>> filterGroupsStateProvider;  // by search text
    LazyCell<Derived<qint64>> getProxiesColumnsProvider;
    LazyCell<Derived<ProxiesListState>> proxiesListStateProvider;
    LazyCell<Derived<ProxiesTabState>> proxiesTabStateProvider;
    LazyCell<Derived<TabController>> proxiesTabControllerStateProvider;
    LazyCell<Derived<ProfilesState>> profilesStateProvider;
    LazyCell<Derived<DashboardState>> dashboardStateProvider;
};
