import QtQuick
import QtQuick.Templates as T
import Pelko
import Pelko.App

// A full-width button of the recovery page with an icon before its label:
// outlined, or filled; while `busy` a small progress ring takes the icon's
// place.
T.Button {
    id: button
    property string iconName: ""
    property bool filled: false
    property bool busy: false
    Accessible.name: text
    Accessible.ignored: !visible
    implicitHeight: 44
    opacity: enabled || busy ? 1 : 0.5
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    Accessible.onPressAction: if (button.enabled) button.clicked()
    readonly property color labelColor: filled ? Theme.scheme.onPrimary : Theme.scheme.primary
    background: Rectangle {
        radius: 22
        color: button.filled ? Theme.scheme.primary : button.down ? ColorExt.opacity10(Theme.scheme.primary) : "transparent"
        border.width: button.filled ? 0 : 1
        border.color: Theme.scheme.outline
        FocusRing { control: button; controlRadius: 22 }
    }
    // The page sets the width; the label and its icon sit in the middle.
    contentItem: Item {
        implicitHeight: 20
        Row {
            anchors.centerIn: parent
            spacing: 8
            Item {
                width: 18
                height: 18
                anchors.verticalCenter: parent.verticalCenter
                Icon {
                    anchors.centerIn: parent
                    visible: !button.busy
                    name: button.iconName
                    size: 18
                    color: button.labelColor
                }
                ProgressRing {
                    anchors.fill: parent
                    visible: button.busy
                    strokeWidth: 2
                    color: button.labelColor
                }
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
}
