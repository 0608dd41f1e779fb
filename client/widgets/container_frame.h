#pragma once

#include <optional>

// Status of the route animation of a container that opens into a page.
enum class RouteStatus {
    Dismissed,  // at rest on the closed view
    Forward,    // opening
    Reverse,    // closing
    Completed,  // at rest on the page
};

// What one frame of the open-container transition draws for the linear
// animation value (0 closed .. 1 open).
struct ContainerFrame {
    double rectProgress = 0;   // share of the way from the row's rectangle to the full area
    double closedOpacity = 1;  // the row's content
    double openOpacity = 0;    // the page
    double colorMix = 0;       // 0 = closed colour, 1 = open colour
};

// A running transition that was turned around: closing after an opening that
// never completed, or the reverse.
bool transitionWasInterrupted(std::optional<RouteStatus> last, std::optional<RouteStatus> current);

// Closing plays the flipped tweens on the flipped curve, so the page stays
// opaque at first and the row appears late; after an interruption the plain
// tweens and curve are kept, so the content does not jump.
ContainerFrame containerFrame(double value, RouteStatus status, bool interrupted);
