import QtQuick
import QtQuick.Templates as T
import Pelko

// One of the share page's actions: an icon and a label, filled or outlined.
T.Button {
    id: button
    property string iconName: ""
    property bool filled: false
    readonly property color labelColor: filled ? Theme.scheme.onPrimary : Theme.scheme.primary
    Accessible.name: text
    Accessible.ignored: !visible
    implicitHeight: 40
    leftPadding: iconName !== "" ? 16 : 24
    rightPadding: 24
    implicitWidth: Math.max(64, implicitContentWidth + leftPadding + rightPadding)
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    Accessible.onPressAction: if (button.enabled) button.clicked()
    background: Rectangle {
        radius: 20
        color: button.filled ? Theme.scheme.primary : "transparent"
        border.width: button.filled ? 0 : 1
        border.color: Theme.scheme.outline
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: button.labelColor
            opacity: button.down ? 0.1 : button.hovered ? 0.08 : 0
        }
        FocusRing { control: button; controlRadius: 20 }
    }
    contentItem: Row {
        spacing: 8
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.iconName !== ""
            name: button.iconName
            size: 18
            color: button.labelColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            textFormat: Text.PlainText
            font: Theme.labelLarge
            color: button.labelColor
        }
    }
}
