import QtQuick
import Pelko

// The detail page's message: a large icon over a centred text, a fifth of the
// window down, with an optional button; it scrolls so that pulling it down
// reloads too.
Flickable {
    id: state
    property string iconName: ""
    property string text: ""
    property string buttonText: ""
    property bool buttonEnabled: true
    signal buttonClicked()
    signal pulled()
    contentHeight: Math.max(height + 1, column.implicitHeight + height / 5 + 32)
    boundsBehavior: Flickable.DragOverBounds
    clip: true
    onDragEnded: if (contentY < -64) state.pulled()

    Column {
        id: column
        y: state.height / 5
        width: state.width
        spacing: 16
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: state.iconName
            size: 56
            color: Theme.scheme.onSurfaceVariant
        }
        ReadText {
            objectName: "trafficMessage"
            width: parent.width - 48
            anchors.horizontalCenter: parent.horizontalCenter
            text: state.text
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font: Theme.bodyLarge
            color: Theme.scheme.onSurfaceVariant
        }
        FilledButton {
            objectName: "trafficRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: state.buttonText !== ""
            enabled: state.buttonEnabled
            text: state.buttonText
            onClicked: state.buttonClicked()
        }
    }
}
