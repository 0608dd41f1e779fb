import QtQuick
import Pelko
import Pelko.App

// One page of the live views as the home page would hold it, over the
// services the test made, with the sheet host the rows open details in.
LayoutDirectionScope {
    id: root
    required property QtObject services
    required property string viewFile
    readonly property Item page: loader.item
    readonly property SheetHost sheets: host
    Rectangle { anchors.fill: parent; color: Theme.scheme.surface }
    Loader {
        id: loader
        anchors.fill: parent
        Component.onCompleted: setSource(root.viewFile, {
            appState: null, page: "live", label: "", services: root.services })
    }
    SheetHost { id: host }
    DialogHost {}
}
