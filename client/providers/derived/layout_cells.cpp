/*
 * Binds three long-lived cells in a chain, from window size to view width to view mode to the
 * mobile flag, and sets up three disposable cells over the app's state. The content width starts
 * from the same view width, so a resize reaches all of them through viewSizeProvider.
 */
#include "providers/derived/layout_cells.h"

#include "providers/app/app_cells.h"
#include "providers/derived/view_logic.h"

LayoutCells::LayoutCells(CellSources s)
    : contentWidthProvider(CellLife::disposable,
                           [this, &app = s.app] {
                               auto d = std::make_unique<Derived<double>>();
                               // A view 1000 wide with a side bar of 200 leaves 800 to the pages.
                               d->compute([this, &app]() -> double {
                                   return viewWidthProvider.value() - app.sideWidthProvider.value();
                               });
                               return d;
                           }),
      isStartProvider(CellLife::disposable,
                      [&app = s.app] {
                          auto d = std::make_unique<Derived<bool>>();
                          // A running clock maps to the same true at each tick, so readers see no
                          // change.
                          auto &started =
                              d->narrow<bool>([&app]() -> bool { return app.runTimeProvider.value().has_value(); });
                          d->compute([&started]() -> bool { return started.value(); });
                          return d;
                      }),
      isLoggedInProvider(CellLife::disposable, [&app = s.app] {
          auto d = std::make_unique<Derived<bool>>();
          d->compute([&app]() -> bool {
              // An empty token counts as logged out, just like a missing one.
              const auto token = app.authTokenProvider.value();
              return token.has_value() && !token->isEmpty();
          });
          return d;
      }) {
    viewWidthProvider.bindTo([&app = s.app]() -> double { return app.viewSizeProvider.value().width(); });
    viewModeProvider.bindTo([this] { return ViewLogic::viewModeFor(viewWidthProvider.value()); });
    isMobileViewProvider.bindTo([this] { return viewModeProvider.value() == ViewMode::mobile; });
}
