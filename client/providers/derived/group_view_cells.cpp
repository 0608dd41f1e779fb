/*
 * Each cell here has a builder that makes a Derived, attaches its inputs with keep or narrow, and
 * gives compute a function over them. The groups of the current mode feed the filter, list and tab
 * cells, and the tab state in turn feeds the tab controller. Column counts start from the layout's
 * content width. The builders hold references to the source cells, the layout and the lookups, so
 * these must stay alive for as long as a cell here can be built or computed.
 */
#include "providers/derived/group_view_cells.h"

#include "models/config/proxies_style_props.h"
#include "providers/app/app_cells.h"
#include "providers/config/config_cells.h"
#include "providers/database/profile_cells.h"
#include "providers/derived/layout_cells.h"
#include "providers/derived/lookup_cells.h"
#include "providers/derived/view_logic.h"
#include "providers/app/view_cells.h"

namespace {
// Lets a builder name just the value type. The builder owns the new cell until it returns it,
// which passes the ownership on.
template <class T>
std::unique_ptr<Derived<T>> derived() {
    return std::make_unique<Derived<T>>();
}
}  // namespace

// Several builders capture `this` to reach sibling cells. That is why the class must not be
// copied: a copy's builders would still watch the first object's cells.
GroupViewCells::GroupViewCells(CellSources s, LayoutCells &layout, LookupCells &lookups)
    : currentGroupsStateProvider(CellLife::disposable,
                                 [&app = s.app, &config = s.config] {
                                     auto d = derived<GroupsState>();
                                     // The mode is narrowed out of the whole patch config, so an
                                     // edit to another field there does not count as a change of
                                     // this input.
                                     auto &mode = d->narrow<Mode>(
                                         [&config]() -> Mode { return config.patchClashConfigProvider.value().mode; });
                                     // Selections are taken out before the groups become an input,
                                     // so picking another node inside a group does not by itself
                                     // make a new groups state. A reader that needs the selection
                                     // has to get it elsewhere.
                                     auto &groups = d->narrow<QList<Group>>([&app]() -> QList<Group> {
                                         return ViewLogic::withoutSelections(*app.groupsProvider.value());
                                     });
                                     d->compute([&mode, &groups]() -> GroupsState {
                                         return ViewLogic::groupsForMode(groups.value(), mode.value());
                                     });
                                     return d;
                                 }),
      filterGroupsStateProvider(CellLife::disposable,
                                [this](const QString &query) {
                                    auto d = derived<GroupsState>();
                                    auto &current = d->keep(currentGroupsStateProvider.watch());
                                    // `query` is captured by value: the builder's parameter is a
                                    // reference to the key, while compute can run again long after
                                    // the builder has returned.
                                    d->compute([&current, query]() -> GroupsState {
                                        return ViewLogic::filterGroups(current.value(), query);
                                    });
                                    return d;
                                }),
      getProxiesColumnsProvider(CellLife::disposable,
                                [&config = s.config, &layout] {
                                    auto d = derived<qint64>();
                                    auto &width = d->keep(layout.contentWidthProvider.watch());
                                    // The layout is taken alone from the proxies style, so a new
                                    // card type does not recount the columns.
                                    auto &style = d->narrow<ProxiesLayout>([&config]() -> ProxiesLayout {
                                        return config.proxiesStyleSettingProvider.value().layout;
                                    });
                                    d->compute([&width, &style]() -> qint64 {
                                        return ViewLogic::proxiesColumnsFor(width.value(), style.value());
                                    });
                                    return d;
                                }),
      proxiesListStateProvider(
          CellLife::disposable,
          [this, &config = s.config, &view = s.view, &lookups] {
              auto d = derived<ProxiesListState>();
              auto &current = d->keep(currentGroupsStateProvider.watch());
              auto &query = d->keep(view.queryProvider.watch(QueryTag::proxies));
              auto &unfold = d->keep(lookups.unfoldSetProvider.watch());
              auto &columns = d->keep(getProxiesColumnsProvider.watch());
              auto &cardType = d->narrow<ProxyCardType>(
                  [&config]() -> ProxyCardType { return config.proxiesStyleSettingProvider.value().cardType; });
              d->compute([&current, &query, &unfold, &columns, &cardType]() -> ProxiesListState {
                  // The filter is called directly instead of through filterGroupsStateProvider,
                  // because the search text is itself a changing input here, while each cell of
                  // that family is tied to one fixed text. The fields are filled by position, so
                  // their order must follow ProxiesListState.
                  return ProxiesListState{ViewLogic::filterGroups(current.value(), query.value()).value, unfold.value(),
                                          cardType.value(), columns.value()};
              });
              return d;
          }),
      proxiesTabStateProvider(
          CellLife::disposable,
          [this, &config = s.config, &view = s.view, &lookups] {
              auto d = derived<ProxiesTabState>();
              auto &current = d->keep(currentGroupsStateProvider.watch());
              auto &query = d->keep(view.queryProvider.watch(QueryTag::proxies));
              auto &columns = d->keep(getProxiesColumnsProvider.watch());
              auto &profile = d->keep(lookups.currentProfileProvider.watch());
              // Of the whole profile just the current group name matters to the tabs, so narrowing
              // it keeps other profile edits, such as a new selection, from rebuilding the tab
              // state. No current profile and a profile without a group name both give nullopt.
              auto &groupName = d->narrow<std::optional<QString>>([&profile]() -> std::optional<QString> {
                  const auto p = profile.value();
                  return p ? p->currentGroupName : std::nullopt;
              });
              auto &cardType = d->narrow<ProxyCardType>(
                  [&config]() -> ProxyCardType { return config.proxiesStyleSettingProvider.value().cardType; });
              d->compute([&current, &query, &columns, &groupName, &cardType]() -> ProxiesTabState {
                  return ProxiesTabState{ViewLogic::filterGroups(current.value(), query.value()).value,
                                         groupName.value(), cardType.value(), columns.value()};
              });
              return d;
          }),
      proxiesTabControllerStateProvider(CellLife::disposable,
                                        [this] {
                                            auto d = derived<TabController>();
                                            auto &tab = d->keep(proxiesTabStateProvider.watch());
                                            d->compute([&tab]() -> TabController {
                                                // Names keep the order of the filtered groups, so a
                                                // tab's index is also its index in `groups`: groups
                                                // A, B, C give the names A, B, C. Card type and
                                                // column count are left out, so a change in those
                                                // alone gives an equal value. The current group name
                                                // is passed on without being matched against the
                                                // names, so a reader must not assume that it is
                                                // among them.
                                                const ProxiesTabState t = tab.value();
                                                QList<QString> names;
                                                names.reserve(t.groups.size());
                                                for (const Group &g : t.groups) names.push_back(g.name);
                                                return TabController{names, t.currentGroupName};
                                            });
                                            return d;
                                        }),
      profilesStateProvider(CellLife::disposable,
                            [&profiles = s.profiles, &config = s.config, &layout] {
                                auto d = derived<ProfilesState>();
                                auto &width = d->keep(layout.contentWidthProvider.watch());
                                // The width is reduced to a column count first, so dragging the
                                // window edge gives a new input when the count changes, not at
                                // each step of the width.
                                auto &columns = d->narrow<qint64>(
                                    [&width]() -> qint64 { return ProfilesState::columnsFor(width.value()); });
                                // The profile list and the current id are read inside compute
                                // without narrowing, because the state carries both as they are.
                                d->compute([&profiles, &config, &columns]() -> ProfilesState {
                                    return ProfilesState{profiles.cell().value(),
                                                         config.currentProfileIdProvider.value(), columns.value()};
                                });
                                return d;
                            }),
      dashboardStateProvider(CellLife::disposable, [&config = s.config, &layout] {
          auto d = derived<DashboardState>();
          auto &width = d->keep(layout.contentWidthProvider.watch());
          // The card list is narrowed out of the app settings, so other settings leave the
          // dashboard alone. The width goes into the state as it is, so here, unlike on the
          // profiles page, each new width gives a new state.
          auto &widgets = d->narrow<QList<DashboardWidget>>(
              [&config]() -> QList<DashboardWidget> { return config.appSettingProvider.value().dashboardWidgets; });
          d->compute([&width, &widgets]() -> DashboardState { return DashboardState{widgets.value(), width.value()}; });
          return d;
      }) {}
