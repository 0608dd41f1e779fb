pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// The account has no room for this device: one row per device of the
// account, each with its sign-out (only for a device with an install id).
// Closes with the chosen install id, nothing on cancel.
CommonDialog {
    id: dialog
    objectName: "deviceLimitDialog"
    required property LoginScreenModel model
    title: model.deviceLimitTitle
    actions: [
        TextButton {
            objectName: "deviceLimitCancel"
            text: dialog.model.cancelText
            onClicked: dialog.done(undefined)
        }
    ]
    Column {
        width: dialog.box.width
        spacing: 8
        Text {
            objectName: "deviceLimitBody"
            width: parent.width
            text: dialog.model.deviceLimitBody
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.bodyMedium
            color: Theme.scheme.onSurfaceVariant
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible || text === ""
        }
        Repeater {
            model: dialog.model.devices
            delegate: Item {
                id: device
                required property int index
                required property var modelData
                objectName: "deviceLimitRow_" + index
                // Not the parent's: a row the repeater lets go of has none
                // before it is destroyed, and its binding would run on null.
                width: dialog.box.width
                height: 56
                Icon {
                    id: deviceIcon
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    name: "devices"
                    size: 22
                    color: Theme.scheme.onSurfaceVariant
                }
                Column {
                    anchors.left: deviceIcon.right
                    anchors.leftMargin: 12
                    anchors.right: signOut.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        width: parent.width
                        text: device.modelData.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Theme.bodyLarge
                        color: Theme.scheme.onSurface
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Accessible.ignored: !visible || text === ""
                    }
                    Text {
                        width: parent.width
                        text: device.modelData.subtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Theme.bodySmall
                        color: Theme.scheme.onSurfaceVariant
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Accessible.ignored: !visible || text === ""
                    }
                }
                TextButton {
                    id: signOut
                    objectName: "deviceLimitSignOut_" + device.index
                    anchors.right: parent.right
                    // The focus ring stands 3 px outside the button: inside the dialog's clip.
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    text: dialog.model.signOutText
                    enabled: device.modelData.installId.length > 0
                    // Which device it signs out, for a reader that hears the button alone.
                    Accessible.description: device.modelData.title
                    onClicked: dialog.done(device.modelData.installId)
                }
            }
        }
    }
}
