#pragma once

// The window's layout class, the width left to the pages, and the two status
// flags most views read.

#include "enum/enums.h"
#include "providers/derived/cell_sources.h"
#include "providers/cells/derived_cell.h"
#include "providers/cells/state_cell.h"

class LayoutCells {
public:
    explicit LayoutCells(CellSources sources);
    LayoutCells(const LayoutCells &) = delete;
    LayoutCells &operator=(const LayoutCells &) = delete;

    // Long-lived.
    StateCell<double> viewWidthProvider;
    StateCell<ViewMode> viewModeProvider;
    StateCell<bool> isMobileViewProvider;
    // The window header (40) and a toolbar (56), always, on the desktop.
    StateCell<double> overlayTopOffsetProvider{96};

    LazyCell<Derived<double>> contentWidthProvider;
    // Changes only when the connection starts or stops, not with the run time.
    LazyCell<Derived<bool>> isStartProvider;
    LazyCell<Derived<bool>> isLoggedInProvider;
};
