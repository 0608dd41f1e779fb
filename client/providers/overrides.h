#pragma once

// Start-up seeds of the state container: for a value cell, the value it
// starts from instead of its own initial value. A seed holds the value as it
// was when the seeds were built and never follows later changes.

#include <QList>

#include <functional>

class StateContainer;
struct AppState;
struct Config;

struct Override {
    const char *cell;                            // the cell's name, for diagnostics
    std::function<void(StateContainer &)> seed;  // gives the cell its first value
};
using Overrides = QList<Override>;

// One seed for each of the 21 application cells that AppState mirrors, in the
// order of its fields.
Overrides buildAppStateOverrides(const AppState &state);
// One seed for each of the 11 parts of the settings document.
Overrides buildConfigOverrides(const Config &config);
