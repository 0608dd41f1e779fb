pragma ComponentBehavior: Bound
import QtQuick
import Pelko

// The failures of an update of all profiles: one row each, the profile's
// label over the error's text, at most 200 high and scrolling.
CommonDialog {
    id: dialog
    objectName: "updatingMessagesDialog"
    property var messages: []
    title: L10n.tip

    ListView {
        objectName: "updatingMessages"
        width: dialog.box.width
        height: Math.min(contentHeight, 200)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: dialog.messages
        delegate: Column {
            id: entry
            required property var modelData
            required property int index
            width: ListView.view.width
            topPadding: 8
            bottomPadding: 8
            Rectangle {
                visible: entry.index > 0
                width: parent.width
                height: 1
                color: Theme.scheme.outlineVariant
            }
            Text {
                objectName: "updatingMessageLabel"
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: entry.modelData.label
                textFormat: Text.PlainText
                font: Theme.titleMedium
                color: Theme.scheme.onSurface
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !visible || text === ""
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: entry.modelData.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.bodyMedium
                color: Theme.scheme.onSurfaceVariant
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !visible || text === ""
            }
        }
    }
    actions: [
        TextButton { objectName: "updatingMessagesConfirm"; text: L10n.confirm; onClicked: dialog.done(true) }
    ]
}
