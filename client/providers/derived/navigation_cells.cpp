/*
 * Builds four disposable derived cells for the app shell's navigation. The full item list is
 * computed first, from a few flags about the app; the entries for the current width and the
 * more-tools state are each computed from that list, and the navigation state from the
 * width-dependent entries. Every builder makes a Derived, attaches its sources through keep or
 * narrow, gives it the computation and returns it to the LazyCell.
 */
#include "providers/derived/navigation_cells.h"

#include "providers/app/app_cells.h"
#include "providers/config/config_cells.h"
#include "providers/database/profile_cells.h"
#include "providers/derived/group_view_cells.h"
#include "providers/derived/layout_cells.h"

namespace {
template <class T>
std::unique_ptr<Derived<T>> derived() {
    return std::make_unique<Derived<T>>();
}
}  // namespace

NavigationCells::NavigationCells(CellSources s, LayoutCells &layout, GroupViewCells &groups, ItemsSource items)
    : navigationItemsStateProvider(
          CellLife::disposable,
          [&app = s.app, &config = s.config, &profiles = s.profiles, &groups, items] {
              auto d = derived<NavigationItemsState>();
              auto &current = d->keep(groups.currentGroupsStateProvider.watch());
              // Reduces settings, profiles and groups to four flags, so a change of locale or a
              // second profile added to the first yields an equal NavigationInputs.
              auto &inputs = d->narrow<NavigationInputs>([&app, &config, &profiles, &current]() -> NavigationInputs {
                  return NavigationInputs{config.appSettingProvider.value().openLogs,
                                          !profiles.cell().value().isEmpty(), !current.value().value.isEmpty(),
                                          app.initProvider.value()};
              });
              d->compute([&inputs, items]() -> NavigationItemsState {
                  // Calling an empty std::function throws, so without a source the list is simply
                  // empty.
                  return NavigationItemsState{items ? items(inputs.value()) : QList<NavigationItem>{}};
              });
              return d;
          }),
      currentNavigationItemsStateProvider(CellLife::disposable,
                                          [this, &layout] {
                                              auto d = derived<NavigationItemsState>();
                                              // Reaches the sibling cell through the captured
                                              // this, so the object must stay at one address; the
                                              // deleted copy operations keep it there.
                                              auto &all = d->keep(navigationItemsStateProvider.watch());
                                              d->compute([&all, &layout]() -> NavigationItemsState {
                                                  return NavigationItemsState{NavigationStateExt::currentItems(
                                                      all.value().value, layout.viewWidthProvider.value())};
                                              });
                                              return d;
                                          }),
      navigationStateProvider(
          CellLife::disposable,
          [this, &app = s.app, &config = s.config, &layout] {
              auto d = derived<NavigationState>();
              auto &current = d->keep(currentNavigationItemsStateProvider.watch());
              auto &locale = d->narrow<std::optional<QString>>(
                  [&config]() -> std::optional<QString> { return config.appSettingProvider.value().locale; });
              d->compute([&app, &layout, &current, &locale]() -> NavigationState {
                  const PageLabel page = app.currentPageLabelProvider.value();
                  // The index is looked up in the same local copy that is stored in the result, so
                  // the two belong together.
                  const QList<NavigationItem> entries = current.value().value;
                  return NavigationState{page, entries, layout.viewModeProvider.value(), locale.value(),
                                         NavigationStateExt::currentIndex(entries, page)};
              });
              return d;
          }),
      moreToolsSelectorStateProvider(CellLife::disposable, [this, &layout] {
          auto d = derived<MoreToolsSelectorState>();
          // Starts from the full list and not from the current entries, so moreTools sees the
          // items before currentItems has applied the width.
          auto &all = d->keep(navigationItemsStateProvider.watch());
          d->compute([&all, &layout]() -> MoreToolsSelectorState {
              return NavigationStateExt::moreTools(all.value().value, layout.viewModeProvider.value());
          });
          return d;
      }) {}
