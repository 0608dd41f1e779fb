import QtQuick
import Pelko
import QtQuick.Templates as T

// A chip: "action" chips are pressed as a whole; "delete" chips only react on
// their delete icon. Each pressable part is a button of its own, so a tap
// reaches one chip and never also whatever lies beneath it, and the keyboard
// and screen readers reach it too.
Rectangle {
    id: root
    property string label: ""
    property string type: "action"     // "action" | "delete"
    property string avatar: ""
    signal chipPressed()

    implicitHeight: 32
    implicitWidth: row.implicitWidth + 16
    radius: 8
    color: body.down ? ColorExt.opacity10(Theme.scheme.onSurfaceVariant) : "transparent"
    border.width: 1
    border.color: Theme.scheme.outlineVariant

    T.AbstractButton {
        id: body
        objectName: "chipBody"
        anchors.fill: parent
        visible: root.type === "action"
        hoverEnabled: true
        onClicked: root.chipPressed()
        Keys.onReturnPressed: body.clicked()
        Keys.onEnterPressed: body.clicked()
        Accessible.onPressAction: if (body.enabled) body.clicked()
        Accessible.name: root.label
        Accessible.ignored: !visible
        background: Item {
            Rectangle {
                anchors.fill: parent
                radius: root.radius
                color: Theme.scheme.onSurfaceVariant
                opacity: body.hovered && !body.down ? 0.08 : 0
            }
            FocusRing { control: body; controlRadius: root.radius }
        }
        contentItem: Item {}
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
        T.AbstractButton {
            id: deleteButton
            objectName: "chipDelete"
            visible: root.type === "delete"
            width: 18
            height: 18
            anchors.verticalCenter: parent.verticalCenter
            onClicked: root.chipPressed()
            Keys.onReturnPressed: deleteButton.clicked()
            Keys.onEnterPressed: deleteButton.clicked()
            Accessible.onPressAction: if (deleteButton.enabled) deleteButton.clicked()
            Accessible.name: L10n.delete + " " + root.label
            Accessible.ignored: !visible
            contentItem: Icon { name: "close"; size: 18; color: Theme.scheme.onSurfaceVariant }
            background: FocusRing { control: deleteButton; controlRadius: 9 }
        }
    }
}
