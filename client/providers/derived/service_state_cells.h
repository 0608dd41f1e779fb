#pragma once

// The compact states the long-lived services follow: the system-proxy
// manager, the tray, the engine's live settings, the public-address check and
// the re-reading of the groups. Each exists while its service listens.

#include "enum/enums.h"
#include "models/core/params.h"
#include "models/state/proxy_state.h"
#include "models/state/tray_state.h"
#include "models/state/vm.h"
#include "providers/derived/cell_sources.h"
#include "providers/cells/derived_cell.h"

class GroupViewCells;
class LookupCells;

class ServiceStateCells {
public:
    ServiceStateCells(CellSources sources, GroupViewCells &groups, LookupCells &lookups);
    ServiceStateCells(const ServiceStateCells &) = delete;
    ServiceStateCells &operator=(const ServiceStateCells &) = delete;

    using CheckIp = VM3<bool, qint64, bool>;
    using NeedUpdateGroups = VM3<bool, qint64, ProxiesSortType>;

    LazyCell<Derived<ProxyState>> proxyStateProvider;
    LazyCell<Derived<TrayState>> trayStateProvider;
    LazyCell<Derived<UpdateParams>> updateParamsProvider;
    LazyCell<Derived<CheckIp>> checkIpProvider;
    LazyCell<Derived<NeedUpdateGroups>> needUpdateGroupsProvider;
};
