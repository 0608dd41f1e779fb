import QtQuick
import Pelko
import QtQuick.Templates as T

// A switch that shows `value` and reports the wanted value; it never flips by
// itself (its checked state, which screen readers hear, follows `value`).
T.Switch {
    id: root
    property bool value: false
    // For screen readers: what the switch turns on and off.
    property string accessibleName: ""
    // The track while on; a few switches carry a colour of their own meaning.
    property color activeTrackColor: Theme.scheme.primary
    signal toggledTo(bool newValue)
    implicitWidth: 52
    implicitHeight: 32
    checked: value
    onClicked: {
        toggledTo(!value)
        checked = Qt.binding(() => root.value)
    }
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    Accessible.onPressAction: if (root.enabled) root.clicked()
    Accessible.name: accessibleName
    Accessible.ignored: !visible
    indicator: null
    contentItem: null
    background: Rectangle {
        radius: UiGeometry.pillRadius(height, Screen.devicePixelRatio)
        color: root.value ? root.activeTrackColor : Theme.scheme.surfaceContainerHighest
        border.width: root.value ? 0 : 2
        border.color: Theme.scheme.outline
        Rectangle {
            width: root.value ? 24 : 16; height: width; radius: UiGeometry.pillRadius(width, Screen.devicePixelRatio)
            anchors.verticalCenter: parent.verticalCenter
            // On sits at the end edge: the right, or the left when mirrored.
            readonly property real startX: root.value ? parent.width - width - 4 : 8
            x: root.mirrored ? parent.width - width - startX : startX
            color: root.value ? Theme.scheme.onPrimary : Theme.scheme.outline
            Behavior on x { NumberAnimation { duration: 150 } }
        }
        FocusRing { control: root; controlRadius: height / 2 }
    }
}
