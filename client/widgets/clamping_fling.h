#pragma once

// What a fling of a clamping list does on release.
struct FlingPlan {
    enum Kind {
        None,    // stays where it is
        Settle,  // overscrolled: put back on the edge `target` at once
        Fling,   // the ordinary clamping fling from the position
    };
    Kind kind = None;
    double target = 0;
    bool operator==(const FlingPlan &) const = default;
};

// `position` in min..max is in range; `minVelocity` is the speed below which a
// release is no fling.
FlingPlan planClampingFling(double position, double min, double max, double velocity, double minVelocity);

// Whether a scrollable of that direction gets the client's scrollbar on the
// system `os` (the names of Qt.platform.os): vertical lists on desktops only.
bool showsScrollbar(bool vertical, const char *os);
