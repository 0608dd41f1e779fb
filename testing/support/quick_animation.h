#pragma once

// What the tests need to know of a Qt Quick animation object.

#include <QObject>
#include <QVariant>

namespace pelko::testing::quick {

// An animation that repeats for ever: neither it nor the animations it groups
// ever end (a step of an endless pulse runs, ends and starts again). QML's
// Animation.Infinite is -2, but an animation keeps any count below zero as -1.
[[nodiscard]] inline bool endlessAnimation(const QObject &object) {
    return object.inherits("QQuickAbstractAnimation") && object.property("loops").toInt() < 0;
}

}  // namespace pelko::testing::quick
