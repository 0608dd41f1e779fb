/*
 * Keeps the route status, the animation value and the frame computed from them in step. A changed
 * value, forward() and reverse() each end in recompute(), after any moveTo(), so the frame is
 * built from the new status and interruption flag.
 */
#include "widgets/container_transition.h"

#include <algorithm>

// The QML-facing status mirrors RouteStatus value for value.
static_assert(int(ContainerTransition::Completed) == int(RouteStatus::Completed));
static_assert(int(ContainerTransition::Reverse) == int(RouteStatus::Reverse));

void ContainerTransition::setValue(double v) {
    v = std::clamp(v, 0.0, 1.0);
    if (v == _value) return;
    _value = v;
    // Only the end a run is heading for finishes it: a value of 0 while Forward leaves the status
    // alone.
    if (_status == Forward && v >= 1.0) moveTo(Completed);
    else if (_status == Reverse && v <= 0.0) moveTo(Dismissed);
    recompute();
}

void ContainerTransition::forward() {
    if (_value >= 1.0) moveTo(Completed);
    else moveTo(Forward);
    recompute();
}

void ContainerTransition::reverse() {
    if (_value <= 0.0) moveTo(Dismissed);
    else moveTo(Reverse);
    recompute();
}

void ContainerTransition::moveTo(Status s) {
    // _currentStatus is empty until the first move, so a first move to Dismissed, which _status
    // already holds, is still recorded and announced.
    if (s == _status && _currentStatus) return;
    _status = s;
    _lastStatus = _currentStatus;
    _currentStatus = static_cast<RouteStatus>(s);
    _interrupted = transitionWasInterrupted(_lastStatus, _currentStatus);
    Q_EMIT statusChanged();
}

void ContainerTransition::recompute() {
    _frame = containerFrame(_value, static_cast<RouteStatus>(_status), _interrupted);
    Q_EMIT frameChanged();
}

#include "moc_container_transition.cpp"
