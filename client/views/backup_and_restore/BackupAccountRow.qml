import QtQuick
import Pelko
import Pelko.App

// The bound target's row: the account's name (cut to one line, whole in a
// tooltip), the mark of the server's check, and Edit.
Item {
    id: root
    required property BackupRestoreModel model
    signal edit()
    implicitHeight: Math.max(72, texts.implicitHeight + 24)

    Icon {
        id: glyph
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        name: "account_box"
        color: Theme.scheme.onSurfaceVariant
    }
    Column {
        id: texts
        anchors.left: glyph.right
        anchors.leftMargin: 16
        anchors.right: editButton.left
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        TooltipText {
            objectName: "webDavUser"
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: root.model.user
            font: Theme.bodyLarge
            color: Theme.scheme.onSurface
        }
        Row {
            spacing: 6
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.connectivity
                textFormat: Text.PlainText
                font: Theme.bodyMedium
                color: Theme.scheme.onSurfaceVariant
            }
            Item {
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                ProgressRing {
                    objectName: "webDavChecking"
                    anchors.fill: parent
                    visible: root.model.connectivity === BackupRestoreModel.Checking
                    strokeWidth: 2
                    color: Theme.scheme.primary
                }
                Rectangle {
                    objectName: "webDavMark"
                    anchors.centerIn: parent
                    width: 10
                    height: 10
                    radius: 5
                    visible: root.model.connectivity === BackupRestoreModel.Reachable
                             || root.model.connectivity === BackupRestoreModel.Unreachable
                    color: root.model.connectivity === BackupRestoreModel.Reachable ? "#4CAF50" : "#F44336"
                    Accessible.role: Accessible.Indicator
                    Accessible.name: L10n.connectivity
                    Accessible.ignored: !visible
                }
            }
        }
    }
    FilledButton {
        id: editButton
        objectName: "webDavEdit"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        tonal: true
        text: L10n.edit
        onClicked: root.edit()
    }
}
