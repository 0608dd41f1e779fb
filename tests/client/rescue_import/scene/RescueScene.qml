import QtQuick
import Pelko
import Pelko.App

// The recovery page over its services, with the dialog host beside it.
LayoutDirectionScope {
    id: scene
    width: 760
    height: 760
    required property RescueServices services
    RescueImportView {
        anchors.fill: parent
        services: scene.services
    }
    DialogHost {}
}
