import QtQuick
import Pelko

Rectangle {
    color: Theme.scheme.surface
    DialogHost { id: host }
    Component { id: options; OptionsDialog {} }
    // Opened once the view has its window (after the page is complete).
    Component.onCompleted: Qt.callLater(function () {
        host.showCommonDialog(options, { title: "Scheme variant",
            options: ["tonalSpot", "fidelity", "monochrome", "neutral", "vibrant"], value: "fidelity" }, function () {})
    })
}
