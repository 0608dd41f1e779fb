import QtQuick
import Pelko

// Opens full pages: in the mobile layout they slide in sideways over 300 ms
// (the old page slides and fades out as the new one slides and fades in, on
// the surface colour), in wider layouts they fade in over 200 ms.
Navigator {
    id: navigator
    objectName: "baseNavigator"
    property bool mobile: false
    readonly property int transitionDuration: mobile ? 300 : 200
    readonly property real shift: mobile ? 30 : 0

    background: Rectangle { color: Theme.scheme.surface }

    pushEnter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "x"; from: navigator.shift; to: 0; duration: navigator.transitionDuration
                easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.fastOutSlowIn }
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: navigator.transitionDuration }
        }
    }
    pushExit: Transition {
        ParallelAnimation {
            NumberAnimation { property: "x"; from: 0; to: -navigator.shift; duration: navigator.transitionDuration
                easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.fastOutSlowIn }
            NumberAnimation { property: "opacity"; from: 1; to: navigator.mobile ? 0 : 1
                duration: navigator.transitionDuration }
        }
    }
    popEnter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "x"; from: -navigator.shift; to: 0; duration: navigator.transitionDuration
                easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.fastOutSlowIn }
            NumberAnimation { property: "opacity"; from: navigator.mobile ? 0 : 1; to: 1
                duration: navigator.transitionDuration }
        }
    }
    popExit: Transition {
        ParallelAnimation {
            NumberAnimation { property: "x"; from: 0; to: navigator.shift; duration: navigator.transitionDuration
                easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.fastOutSlowIn }
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: navigator.transitionDuration }
        }
    }
}
