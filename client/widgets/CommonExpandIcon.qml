import QtQuick
import Pelko

// The expand-more chevron; half a turn (pointing up) while expanded.
Item {
    id: root
    property bool expand: false
    property real size: 24
    property color color: Theme.scheme.onSurfaceVariant
    // 0 collapsed .. 1 expanded, 200 ms each way.
    property real progress: 0
    readonly property real turns: 0.5 * OverlayMath.curve(Curves.fastOutSlowIn, progress)
    implicitWidth: size
    implicitHeight: size

    Component.onCompleted: progress = expand ? 1 : 0
    onExpandChanged: {
        anim.to = expand ? 1 : 0
        anim.duration = 200 * Math.abs(anim.to - progress)
        anim.restart()
    }
    NumberAnimation { id: anim; target: root; property: "progress" }

    Icon {
        objectName: "expandChevron"
        anchors.centerIn: parent
        name: "expand_more"
        size: root.size
        color: root.color
        rotation: root.turns * 360
    }
}
