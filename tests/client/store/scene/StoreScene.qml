import QtQuick
import Pelko
import Pelko.App

// The store page in a stack of its own, as the home page holds it, with the
// dialog host beside it.
LayoutDirectionScope {
    id: scene
    width: 760
    height: 760
    required property StoreServices services
    HomePageStack {
        anchors.fill: parent
        view: "StoreView.qml"
        pageProperties: ({ appState: null, page: "store", label: "store", services: scene.services })
    }
    DialogHost { objectName: "storeDialogs" }
}
