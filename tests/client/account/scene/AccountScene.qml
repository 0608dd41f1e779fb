import QtQuick
import Pelko
import Pelko.App

// The account page in a stack of its own, as the home page holds it, with
// the dialog host beside it.
LayoutDirectionScope {
    id: scene
    width: 760
    height: 760
    required property AccountServices services
    HomePageStack {
        anchors.fill: parent
        view: "AccountView.qml"
        pageProperties: ({ appState: null, home: null, page: "account", label: "account",
                           services: scene.services })
    }
    DialogHost {}
}
