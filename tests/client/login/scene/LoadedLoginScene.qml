import QtQuick
import Pelko
import Pelko.App

// The sign-in page made by a loader from its file, the way the root view
// makes each of its views: nothing around the page asks for the keyboard.
LayoutDirectionScope {
    id: scene
    width: 760
    height: 760
    required property LoginServices services
    Loader {
        anchors.fill: parent
        Component.onCompleted: setSource("qrc:/qt/qml/Pelko/App/LoginPage.qml", { services: scene.services })
    }
    DialogHost {}
}
