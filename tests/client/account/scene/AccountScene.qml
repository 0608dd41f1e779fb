import QtQuick
import Pelko
import Pelko.App

// An account page (the account page by default) in a stack of its own, as the home page holds it, with
// the dialog host beside it.
LayoutDirectionScope {
    id: scene
    width: 760
    height: 760
    required property AccountServices services
    property string page: "AccountView.qml"
    HomePageStack {
        anchors.fill: parent
        view: scene.page
        pageProperties: ({ appState: null, page: "account", label: "account",
                           services: scene.services })
    }
    DialogHost { objectName: "accountDialogs" }
}
