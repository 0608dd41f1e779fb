import QtQuick
import Pelko
import QtQuick.Templates as T

// A checkbox with a circular outline. It shows `value` and reports the new
// value; the caller stores it.
T.CheckBox {
    id: root
    property bool value: false
    property string accessibleName: ""
    signal changed(bool newValue)
    implicitWidth: 24
    implicitHeight: 24
    // Screen readers hear `checked`, which follows `value` whatever a click does.
    checked: value
    onClicked: {
        changed(!value)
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
        radius: UiGeometry.pillRadius(width, Screen.devicePixelRatio)
        color: root.value ? Theme.scheme.primary : "transparent"
        border.width: root.value ? 0 : 2
        border.color: Theme.scheme.onSurfaceVariant
        Icon { anchors.centerIn: parent; visible: root.value; name: "check"; size: 16; color: Theme.scheme.onPrimary }
        FocusRing { control: root; controlRadius: width / 2 }
    }
}
