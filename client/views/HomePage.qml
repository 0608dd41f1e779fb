import QtQuick
import Pelko
import Pelko.App

// The main page of a signed-in, ready client. For now the frame: the brand
// and the engine's state; the dashboard fills it.
Rectangle {
    id: root
    objectName: "homePage"
    required property AppState appState
    color: Theme.scheme.surface

    Column {
        anchors.centerIn: parent
        spacing: 12
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.appBrand
            textFormat: Text.PlainText
            font: Theme.headlineSmall
            color: Theme.scheme.onSurface
        }
        Text {
            objectName: "homeStatus"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.appState.isStart ? L10n.connected : L10n.disconnected
            textFormat: Text.PlainText
            font: Theme.bodyMedium
            color: Theme.scheme.onSurfaceVariant
        }
    }
}
