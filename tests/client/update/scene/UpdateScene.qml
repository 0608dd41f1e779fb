import QtQuick
import Pelko
import Pelko.App

// A plain page with the update checker's dialog layer and the dialog host,
// as the home page holds them.
LayoutDirectionScope {
    id: scene
    width: 760
    height: 760
    required property UpdateDialogs dialogs
    Rectangle {
        anchors.fill: parent
        color: Theme.scheme.surface
    }
    UpdateDialogsLayer { dialogs: scene.dialogs }
    DialogHost {}
}
