import QtQuick
import Pelko
import Pelko.App

// The installer's download: a bar with the share received (running without
// a value while no total is known) and its figure, and a cancel button. Only
// the checker closes it, once the download has stopped.
CommonDialog {
    id: dialog
    objectName: "updateProgressDialog"
    required property UpdateDialogs dialogs
    required property int dialogId
    property string cancelText: ""
    readonly property bool known: dialogs.progressValue >= 0
    actions: [
        TextButton {
            objectName: "updateProgressCancel"
            text: dialog.cancelText
            onClicked: dialog.dialogs.cancelProgress(dialog.dialogId)
        }
    ]
    Column {
        width: dialog.box.width
        spacing: 12
        Rectangle {
            id: track
            objectName: "updateProgressBar"
            width: parent.width
            height: 4
            radius: 2
            clip: true
            color: Theme.scheme.surfaceContainerHighest
            Rectangle {
                id: fill
                height: parent.height
                radius: 2
                color: Theme.scheme.primary
                width: dialog.known ? track.width * Math.min(1, Math.max(0, dialog.dialogs.progressValue))
                                    : track.width * 0.3
                // From the reading start: the right edge under a right-to-left language.
                x: dialog.known ? (track.LayoutMirroring.enabled ? track.width - width : 0)
                                : (track.LayoutMirroring.enabled ? track.width - width - sweep : sweep)
                property real sweep
                SequentialAnimation on sweep {
                    running: !dialog.known && dialog.visible
                    loops: Animation.Infinite
                    NumberAnimation { from: -track.width * 0.3; to: track.width; duration: 1400 }
                }
            }
        }
        Text {
            objectName: "updateProgressText"
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: dialog.dialogs.progressText
            textFormat: Text.PlainText
            font: Theme.labelLarge
            color: Theme.scheme.onSurfaceVariant
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible || text === ""
        }
    }
}
