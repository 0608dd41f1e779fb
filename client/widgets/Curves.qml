pragma Singleton
import QtQuick
import Pelko

// The named timing curves as exact cubic Béziers, for Easing.BezierSpline.
QtObject {
    readonly property var ease: [0.25, 0.1, 0.25, 1.0, 1, 1]
    readonly property var easeOut: [0.0, 0.0, 0.58, 1.0, 1, 1]
    readonly property var easeOutCubic: [0.215, 0.61, 0.355, 1.0, 1, 1]
    readonly property var easeInOut: [0.42, 0.0, 0.58, 1.0, 1, 1]
    readonly property var fastOutSlowIn: [0.4, 0.0, 0.2, 1.0, 1, 1]
    readonly property var decelerate: [0.0, 0.0, 0.2, 1.0, 1, 1]
    readonly property var easeOutBack: [0.175, 0.885, 0.32, 1.275, 1, 1]
    readonly property var easeInBack: [0.6, -0.28, 0.735, 0.045, 1, 1]
}
