import QtQuick
import Pelko
import Pelko.App

// The diagnostics page over its services, with the dialog host beside it.
LayoutDirectionScope {
    id: scene
    width: 760
    height: 760
    required property DiagnosticsServices services
    SystemDiagnosticsView {
        anchors.fill: parent
        services: scene.services
    }
    DialogHost {}
}
