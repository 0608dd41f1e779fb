import QtQuick
import Pelko
import QtQuick.Templates as T

// A toggleable radio: pressing the checked one asks to clear the choice.
T.AbstractButton {
    id: root
    property bool checkedState: false
    signal choose(bool select)
    implicitWidth: 20
    implicitHeight: 20
    onClicked: choose(!checkedState)
    background: Rectangle {
        radius: width / 2
        color: "transparent"
        border.width: 2
        border.color: root.checkedState ? Theme.scheme.primary : Theme.scheme.onSurfaceVariant
        Rectangle { anchors.centerIn: parent; width: 10; height: 10; radius: 5; visible: root.checkedState; color: Theme.scheme.primary }
    }
}
