import QtQuick
import Pelko
import QtQuick.Templates as T

// The client's scrollbar: 6 thick with round ends, draggable; the thumb and
// the track can be kept on screen (the proxy list keeps both).
T.ScrollBar {
    id: root
    property bool thumbVisibility: false
    property bool trackVisibility: false
    interactive: true
    policy: thumbVisibility ? T.ScrollBar.AlwaysOn : T.ScrollBar.AsNeeded
    implicitWidth: orientation === Qt.Vertical ? 6 + 2 * padding : 40
    implicitHeight: orientation === Qt.Vertical ? 40 : 6 + 2 * padding
    padding: 2
    minimumSize: 0.05
    visible: size < 1.0

    contentItem: Rectangle {
        objectName: "scrollThumb"
        implicitWidth: 6
        implicitHeight: 6
        radius: 3
        color: root.pressed ? Theme.scheme.onSurfaceVariant : Theme.scheme.outline
        opacity: root.policy === T.ScrollBar.AlwaysOn || root.active ? (root.pressed || root.hovered ? 0.9 : 0.6) : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }
    background: Rectangle {
        objectName: "scrollTrack"
        visible: root.trackVisibility
        radius: 3
        color: Theme.scheme.surfaceContainerHighest
        opacity: 0.6
    }
}
