import QtQuick
import Pelko

Rectangle {
    color: Theme.scheme.surface
    ListInputPage {
        id: page
        anchors.fill: parent
        title: "Bypass domains"
        items: ["localhost", "*.local", "127.*", "10.*", "192.168.*"]
    }
    Component.onCompleted: Qt.callLater(function () { page.model.addOrEdit("", "example.org", true)
                                                       page.model.toggleSelected("127.*") })
}
