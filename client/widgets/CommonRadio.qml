import QtQuick
import Pelko
import QtQuick.Templates as T

// A toggleable radio: pressing the checked one asks to clear the choice.
T.RadioButton {
    id: root
    property bool checkedState: false
    property string accessibleName: ""
    signal choose(bool select)
    implicitWidth: 20
    implicitHeight: 20
    autoExclusive: false
    // Screen readers hear `checked`, which follows `checkedState`.
    checked: checkedState
    onClicked: {
        choose(!checkedState)
        checked = Qt.binding(() => root.checkedState)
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
        color: "transparent"
        border.width: 2
        border.color: root.checkedState ? Theme.scheme.primary : Theme.scheme.onSurfaceVariant
        Rectangle { anchors.centerIn: parent; width: 10; height: 10; radius: 5; visible: root.checkedState; color: Theme.scheme.primary }
        FocusRing { control: root; controlRadius: width / 2 }
    }
}
