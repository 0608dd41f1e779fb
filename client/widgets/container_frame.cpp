/*
 * Turns a linear animation value into the opacities, colour mix and rectangle progress of one
 * frame. The tween sequences and the curve are function-local statics, built on first use and
 * shared by later frames, with the flipped sequences made from the plain ones. containerFrame
 * holds no state of its own: the status and the interruption flag decide which set it reads.
 */
#include "widgets/container_frame.h"

#include "widgets/bezier_curve.h"
#include "widgets/tween_sequence.h"

namespace {

const TweenSequence &closedOpacity() {
    static const TweenSequence s({{1.0, 1.0, 1.0}});
    return s;
}
// Also the shape of the colour change: the page fades in while the surface
// turns from the closed colour to the open one.
const TweenSequence &openOpacity() {
    static const TweenSequence s({{0.0, 0.0, 0.2}, {0.0, 1.0, 0.2}, {1.0, 1.0, 0.6}});
    return s;
}
const TweenSequence &flippedClosedOpacity() {
    static const TweenSequence s = closedOpacity().flipped();
    return s;
}
const TweenSequence &flippedOpenOpacity() {
    static const TweenSequence s = openOpacity().flipped();
    return s;
}
const QEasingCurve &fastOutSlowIn() {
    static const QEasingCurve c = cubicCurve(0.4, 0.0, 0.2, 1.0);
    return c;
}

// An empty status equals neither value, so the first status ever recorded cannot count as an
// interruption.
bool isRunning(std::optional<RouteStatus> s) { return s == RouteStatus::Forward || s == RouteStatus::Reverse; }

}  // namespace

bool transitionWasInterrupted(std::optional<RouteStatus> last, std::optional<RouteStatus> current) {
    return isRunning(last) && isRunning(current);
}

ContainerFrame containerFrame(double value, RouteStatus status, bool interrupted) {
    // Forward, Completed, Reverse is a normal close and flips; Forward straight to Reverse arrives
    // with interrupted set and keeps the plain set.
    const bool flip = status == RouteStatus::Reverse && !interrupted;
    ContainerFrame f;
    f.rectProgress = flip ? flippedValue(fastOutSlowIn(), value) : fastOutSlowIn().valueForProgress(value);
    f.closedOpacity = (flip ? flippedClosedOpacity() : closedOpacity()).transform(value);
    f.openOpacity = (flip ? flippedOpenOpacity() : openOpacity()).transform(value);
    f.colorMix = f.openOpacity;
    return f;
}
