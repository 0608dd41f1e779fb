import QtQuick
import Pelko

// Shows the transient messages of everything inside it, one at a time, above
// its content. ViewContext.showNotifier finds it from any item below.
Item {
    id: root
    readonly property StatusManagerState statusManagerState: StatusManagerState {}
    default property alias content: holder.data

    Item { id: holder; anchors.fill: parent }

    Rectangle {
        id: message
        objectName: "statusMessage"
        visible: root.statusManagerState.showing
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: Math.min(root.width - 32, messageText.implicitWidth + 32)
        height: messageText.implicitHeight + 24
        radius: 8
        color: Theme.scheme.inverseSurface
        z: 1
        // Heard when it comes, as the platform's alert.
        Accessible.role: Accessible.AlertMessage
        Accessible.name: root.statusManagerState.currentText
        Accessible.ignored: !visible
        NoticeAnnouncer {
            target: message
            text: root.statusManagerState.currentText
            shown: message.visible
        }
        Text {
            id: messageText
            anchors.centerIn: parent
            width: parent.width - 32
            text: root.statusManagerState.currentText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.bodyMedium
            color: Theme.scheme.onInverseSurface
        }
    }
}
