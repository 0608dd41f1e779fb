import QtQuick
import Pelko

// The busy indicator: a rounded star in the primary colour that turns once
// every 3 s while its point count pulses between 3 and 9.
Item {
    id: root
    implicitWidth: 40
    implicitHeight: 40
    property real points

    SequentialAnimation on points {
        loops: Animation.Infinite
        running: root.visible
        NumberAnimation { from: 3; to: 9; duration: 1000
            easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeInOut }
        NumberAnimation { from: 9; to: 3; duration: 1000
            easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeInOut }
    }

    StarShape {
        id: star
        objectName: "circleLoadingStar"
        anchors.fill: parent
        points: root.points
        pointRounding: 0.5
        valleyRounding: 0.1
        squash: 0.5
        innerRadiusRatio: 0.8
        color: Theme.scheme.primary
        RotationAnimation on rotation {
            from: 0; to: 360; duration: 3000
            loops: Animation.Infinite
            running: root.visible
        }
    }
}
