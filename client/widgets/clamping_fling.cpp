/*
 * Decides what a released list does, from its position and speed alone, and which systems show a
 * scrollbar.
 */
#include "widgets/clamping_fling.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

FlingPlan planClampingFling(double position, double min, double max, double velocity, double minVelocity) {
    // An overscrolled list returns to its edge at once instead of travelling back.
    if (position > max) return {FlingPlan::Settle, max};
    if (position < min) return {FlingPlan::Settle, min};
    if (std::abs(velocity) < minVelocity) return {};
    // Overscroll is handled above, so this catches a list exactly on an edge and pushed outwards:
    // at 100 of 0..100, velocity 500 gives None, -500 a fling.
    if ((velocity > 0 && position >= max) || (velocity < 0 && position <= min)) return {};
    return {FlingPlan::Fling, position};
}

bool showsScrollbar(bool vertical, const char *os) {
    if (!vertical || os == nullptr) return false;
    for (const char *desktop : {"linux", "osx", "macos", "windows"})
        if (std::strcmp(os, desktop) == 0) return true;
    return false;
}
