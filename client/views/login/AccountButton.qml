import QtQuick
import QtQuick.Templates as T
import Pelko
import Pelko.App

// The sign-in screens' wide buttons: filled (or outlined), radius 14, and a
// small activity ring in place of the text while `busy`.
T.Button {
    id: root
    property bool outlined: false
    property bool busy: false
    implicitHeight: 50
    Accessible.name: text
    Accessible.ignored: !visible
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    Accessible.onPressAction: if (root.enabled) root.clicked()
    readonly property color labelColor: outlined ? Theme.scheme.primary : Theme.scheme.onPrimary
    opacity: enabled || busy ? 1 : 0.5
    background: Rectangle {
        radius: 14
        color: root.outlined ? "transparent" : Theme.scheme.primary
        border.width: root.outlined ? 1 : 0
        border.color: Theme.scheme.outline
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: root.labelColor
            opacity: root.down ? 0.1 : root.hovered ? 0.08 : 0
        }
        FocusRing { control: root; controlRadius: 14 }
    }
    contentItem: Item {
        Text {
            anchors.centerIn: parent
            visible: !root.busy
            text: root.text
            textFormat: Text.PlainText
            font: Theme.labelLarge
            color: root.labelColor
        }
        ProgressRing {
            objectName: root.objectName + "Busy"
            anchors.centerIn: parent
            visible: root.busy
            width: 20
            height: 20
            strokeWidth: 2
            color: root.labelColor
        }
    }
}
