/*
 * Keeps a loading flag up for its minimum time, leaving an early stop to a timer.
 */
#include "providers/app/view_cells.h"

#include "common/clock.h"

// Defined here because destroying the timers needs the complete ClockTimer type.
ViewCells::ViewCells() = default;
ViewCells::~ViewCells() = default;

void ViewCells::startLoading(LoadingTag tag) {
    LoadingState &s = _loading[tag];
    s.startedAt = Clock::instance().monotonic();
    ++s.starts;
    if (s.timer) s.timer->stop();
    loadingProvider(tag).set(true);
}

void ViewCells::stopLoading(LoadingTag tag) {
    LoadingState &s = _loading[tag];
    const auto shown = Clock::instance().monotonic() - s.startedAt;
    // Stopped 300 ms after its start, a flag falls 700 ms later.
    if (s.starts == 0 || shown >= kMinLoading) {
        loadingProvider(tag).set(false);
        return;
    }
    // A newer start stops this timer, so when it fires its start is the last.
    if (!s.timer) s.timer = Clock::instance().createTimer([this, tag] { loadingProvider(tag).set(false); });
    s.timer->start(std::chrono::duration_cast<std::chrono::milliseconds>(kMinLoading - shown), false);
}
