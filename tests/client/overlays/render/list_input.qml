import QtQuick
import Pelko

// The list input page pushed over another page (so it offers its back
// button), with an entry added and one selected.
Rectangle {
    color: Theme.scheme.surface
    Navigator { id: nav; anchors.fill: parent; initialItem: Item {} }
    DialogHost { id: dialogs }
    Component {
        id: pageComponent
        ListInputPage { title: "Bypass domains"; items: ["localhost", "*.local", "127.*", "10.*", "192.168.*"] }
    }
    Component.onCompleted: Qt.callLater(function () {
        const page = nav.open(pageComponent, {}, function () {})
        page.model.addOrEdit("", "example.org", true)
        page.model.toggleSelected("127.*")
    })
}
