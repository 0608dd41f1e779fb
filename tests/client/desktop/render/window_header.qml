import QtQuick
import Pelko
import Pelko.App

// The header over a page: the hotkey page's key boxes below it.
Rectangle {
    required property WindowHeaderState header
    color: Theme.scheme.surface
    WindowHeaderContainer {
        anchors.fill: parent
        headerState: header
        CommonScaffold {
            anchors.fill: parent
            title: "Hotkeys"
            Column {
                width: parent.width
                spacing: 12
                Item { width: 1; height: 8 }
                Text {
                    x: 16
                    text: "Show or hide the window"
                    font: Theme.titleMedium
                    color: Theme.scheme.onSurface
                }
                Row {
                    x: 16
                    spacing: 8
                    KeyboardKeyBox { label: "CTRL" }
                    KeyboardKeyBox { label: "ALT" }
                    KeyboardKeyBox { label: "K" }
                }
            }
        }
    }
}
