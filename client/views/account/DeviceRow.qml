import QtQuick
import Pelko

// One device in a card: its icon, name (with the badge for this device), the
// platform and last-seen line, the address and place, and the sign-out.
Rectangle {
    id: row
    property var device: ({})
    property string badgeText: ""
    property string signOutText: ""
    signal signOut()
    readonly property bool current: device.current === true
    implicitHeight: Math.max(lines.implicitHeight, 48) + 24
    radius: 14
    color: Theme.scheme.surfaceContainerLow
    border.width: 1
    border.color: ColorExt.opacity50(Theme.scheme.outlineVariant)

    Icon {
        id: icon
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        name: row.current ? "smartphone" : "devices"
        size: 24
        color: row.current ? Theme.scheme.primary : Theme.scheme.onSurfaceVariant
    }
    Column {
        id: lines
        anchors.left: icon.right
        anchors.leftMargin: 16
        anchors.right: signOutButton.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Row {
            width: parent.width
            spacing: 8
            ReadText {
                objectName: row.objectName + "Title"
                width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + 8 : 0))
                text: row.device.title || ""
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.bodyLarge
                color: Theme.scheme.onSurface
            }
            Rectangle {
                id: badge
                objectName: row.objectName + "Badge"
                visible: row.current
                anchors.verticalCenter: parent.verticalCenter
                width: badgeLabel.implicitWidth + 12
                height: badgeLabel.implicitHeight + 4
                radius: 6
                color: Theme.scheme.primaryContainer
                ReadText {
                    id: badgeLabel
                    anchors.centerIn: parent
                    text: row.badgeText
                    textFormat: Text.PlainText
                    font: Theme.labelSmall
                    color: Theme.scheme.onPrimaryContainer
                }
            }
        }
        Repeater {
            model: [row.device.platformLine || "", row.device.ipLine || "", row.device.placeLine || ""]
            ReadText {
                required property string modelData
                width: parent ? parent.width : 0
                text: modelData
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.bodySmall
                color: Theme.scheme.onSurfaceVariant
            }
        }
    }
    TextButton {
        id: signOutButton
        objectName: row.objectName + "SignOut"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: row.signOutText
        // Every row has one: the name says which device it signs out.
        Accessible.name: row.signOutText + " " + (row.device.title || "")
        onClicked: row.signOut()
    }
}
