#pragma once

// The navigation entries for the state of the app and the window's layout,
// and the position of the current page among them. All are disposable.

#include "models/common/navigation_item.h"
#include "models/state/navigation_state.h"
#include "providers/derived/cell_sources.h"
#include "providers/cells/derived_cell.h"

#include <QList>

#include <functional>

class GroupViewCells;
class LayoutCells;

// What the list of navigation entries depends on.
struct NavigationInputs {
    bool openLogs = false;
    bool hasProfiles = false;
    bool hasGroups = false;
    bool isInit = false;
    bool operator==(const NavigationInputs &) const = default;
};

class NavigationCells {
public:
    // The entries of the app shell for those inputs, in their order.
    using ItemsSource = std::function<QList<NavigationItem>(const NavigationInputs &)>;

    NavigationCells(CellSources sources, LayoutCells &layout, GroupViewCells &groups, ItemsSource items);
    NavigationCells(const NavigationCells &) = delete;
    NavigationCells &operator=(const NavigationCells &) = delete;

    LazyCell<Derived<NavigationItemsState>> navigationItemsStateProvider;
    LazyCell<Derived<NavigationItemsState>> currentNavigationItemsStateProvider;
    LazyCell<Derived<NavigationState>> navigationStateProvider;
    LazyCell<Derived<MoreToolsSelectorState>> moreToolsSelectorStateProvider;
};
