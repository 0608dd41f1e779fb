import QtQuick
import Pelko

// The tab bar's states: selected, pressed-looking disabled, no thumb, padded,
// right to left, and a mode switch with its thumb in a container colour.
Rectangle {
    color: Theme.scheme.surface
    Column {
        anchors.centerIn: parent
        spacing: 24
        CommonTabBar {
            width: 300
            values: ["rule", "global"]
            labels: ["Rule", "Global"]
            groupValue: "rule"
            thumbColor: Theme.scheme.tertiaryContainer
            Rectangle { anchors.fill: parent; z: -1; radius: 9; color: Theme.scheme.surfaceContainerHigh }
        }
        CommonTabBar {
            values: ["a", "b", "c"]
            labels: ["Daily", "Weekly", "Monthly"]
            groupValue: "b"
            disabledValues: ["c"]
            thumbColor: Theme.scheme.surface
            padding: 2
            Rectangle { anchors.fill: parent; z: -1; radius: 9; color: Theme.scheme.surfaceContainerHighest }
        }
        CommonTabBar {
            width: 300
            values: [1, 2, 3]
            labels: ["One", "Two", "Three"]
            thumbColor: Theme.scheme.surface
            Rectangle { anchors.fill: parent; z: -1; radius: 9; color: Theme.scheme.surfaceContainerHigh }
        }
        CommonTabBar {
            width: 300
            layoutDirection: Qt.RightToLeft
            values: ["first", "second", "third"]
            labels: ["First", "Second", "Third"]
            groupValue: "first"
            thumbColor: Theme.scheme.secondaryContainer
            Rectangle { anchors.fill: parent; z: -1; radius: 9; color: Theme.scheme.surfaceContainerHigh }
        }
    }
}
