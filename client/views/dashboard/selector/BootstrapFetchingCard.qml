import QtQuick
import Pelko
import Pelko.App

// Stands in for the node selector while the start-up fetch of the user's
// information and subscription runs and there are no groups yet.
Rectangle {
    id: root
    objectName: "bootstrapFetchingCard"
    color: Theme.scheme.surfaceContainerLow
    radius: 20
    border.width: 1
    border.color: Qt.rgba(Theme.scheme.outlineVariant.r, Theme.scheme.outlineVariant.g,
                          Theme.scheme.outlineVariant.b, 40 / 255)
    implicitHeight: Math.max(18, label.implicitHeight) + 40
    Accessible.role: Accessible.StaticText
    Accessible.name: label.text
    Accessible.ignored: !visible

    ProgressRing {
        id: spinner
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        strokeWidth: 2
        color: Theme.status.progress
    }
    Text {
        id: label
        anchors.left: spinner.right
        anchors.leftMargin: 14
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        text: L10n.loading
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Theme.bodyMedium
        color: Theme.scheme.onSurfaceVariant
        opacity: 0.5
    }
}
