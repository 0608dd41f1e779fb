import QtQuick
import Pelko
import QtQuick.Templates as T

// A toggleable radio: pressing the checked one asks to clear the choice.
T.AbstractButton {
    id: root
    property bool checkedState: false
    property string accessibleName: ""
    signal choose(bool select)
    implicitWidth: 20
    implicitHeight: 20
    onClicked: choose(!checkedState)
    Keys.onReturnPressed: click()
    Keys.onEnterPressed: click()
    Accessible.role: Accessible.RadioButton
    Accessible.name: accessibleName
    Accessible.checkable: true
    Accessible.checked: checkedState
    background: Rectangle {
        radius: width / 2
        color: "transparent"
        border.width: 2
        border.color: root.checkedState ? Theme.scheme.primary : Theme.scheme.onSurfaceVariant
        Rectangle { anchors.centerIn: parent; width: 10; height: 10; radius: 5; visible: root.checkedState; color: Theme.scheme.primary }
        FocusRing { control: root; controlRadius: width / 2 }
    }
}
