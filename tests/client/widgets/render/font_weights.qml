import QtQuick
import Pelko

// One line per weight the interface uses, in Latin and beside it as the
// interface draws it there: the connection time's digits at 200, Persian at
// the others.
Rectangle {
    color: Theme.scheme.surface
    Column {
        id: col
        x: 16
        y: 16
        spacing: 6
        Repeater {
            model: [200, 400, 500, 600, 700]
            Row {
                spacing: 24
                required property int modelData
                Text {
                    width: 220
                    text: "Pelko VPN " + modelData
                    font.pixelSize: 22
                    font.weight: modelData
                    color: Theme.scheme.onSurface
                }
                Text {
                    text: modelData === 200 ? "00:12:34" : "\u0627\u062a\u0635\u0627\u0644 \u0627\u0645\u0646"
                    font.pixelSize: 22
                    font.weight: modelData
                    color: Theme.scheme.onSurface
                }
            }
        }
    }
}
