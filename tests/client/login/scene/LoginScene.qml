import QtQuick
import Pelko
import Pelko.App

// The sign-in page as the window shows it, with the dialog host beside it.
LayoutDirectionScope {
    id: scene
    width: 760
    height: 760
    required property LoginServices services
    LoginPage {
        anchors.fill: parent
        services: scene.services
    }
    DialogHost { objectName: "loginDialogs" }
}
