import QtQuick
import Pelko

// A star-shaped fill behind a recoloured picture.
Item {
    id: root
    property string asset: ""
    property color fill: Theme.scheme.secondaryContainer
    property real points: 5
    property real innerRadiusRatio: 0.8
    property real pointRounding: 0
    property real valleyRounding: 0
    property real starRotation: 0
    property real squash: 0
    implicitWidth: svg.implicitWidth
    implicitHeight: svg.implicitHeight
    StarShape {
        anchors.fill: parent
        color: root.fill
        points: root.points; innerRadiusRatio: root.innerRadiusRatio
        pointRounding: root.pointRounding; valleyRounding: root.valleyRounding
        starRotation: root.starRotation; squash: root.squash
    }
    ThemeAwareSvg { id: svg; anchors.fill: parent; source: root.asset }
}
