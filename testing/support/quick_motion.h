#pragma once

// Whether a Qt Quick window is still on its way somewhere, for tests that
// must act only once it has arrived: a tap lands where the card ends, not
// where it passes; a sheet takes input once it is fully in.

#include <QQuickWindow>

namespace pelko::testing::quick {

// What counts as motion.
struct Motion {
    // Running animations of a bounded length (sheets', popups' and pages'
    // transitions, animated scrolls, entrances); endless ones (spinners)
    // never end, so they never count. Off where a stepped clock holds every
    // animation until a picture is taken.
    bool animations = true;
};

// True while a layout is pending (a polish), a page stack is busy, a
// flickable moves, a view's highlight has not reached its current item, or
// (per `what`) a bounded animation runs anywhere in the window.
[[nodiscard]] bool inMotion(const QQuickWindow &window, Motion what = {});

}  // namespace pelko::testing::quick
