import QtQuick
import Pelko
import QtQuick.Templates as T

// A chip: "action" chips are pressed as a whole; "delete" chips only react on
// their delete icon.
Rectangle {
    id: root
    property string label: ""
    property string type: "action"     // "action" | "delete"
    property string avatar: ""
    signal chipPressed()

    implicitHeight: 32
    implicitWidth: row.implicitWidth + 16
    radius: 8
    color: bodyArea.pressed ? ColorExt.opacity10(Theme.scheme.onSurfaceVariant) : "transparent"
    border.width: 1
    border.color: Theme.scheme.outlineVariant
    clip: true

    // Each handler takes the press for itself, so a tap reaches one chip and
    // never also whatever lies beneath it (a card, a row, another chip).
    TapHandler {
        id: bodyArea
        objectName: "chipBody"
        enabled: root.type === "action"
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: root.chipPressed()
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 0
        Icon { visible: root.avatar !== ""; name: root.avatar; size: 18; color: Theme.scheme.primary
               anchors.verticalCenter: parent.verticalCenter }
        Text {
            leftPadding: 4; rightPadding: 4
            text: root.label
            textFormat: Text.PlainText
            font: Theme.labelLarge
            color: Theme.scheme.onSurfaceVariant
            anchors.verticalCenter: parent.verticalCenter
        }
        Icon {
            objectName: "chipDelete"
            visible: root.type === "delete"
            name: "close"; size: 18
            color: Theme.scheme.onSurfaceVariant
            anchors.verticalCenter: parent.verticalCenter
            MouseArea { anchors.fill: parent; onClicked: root.chipPressed() }
        }
    }
}
