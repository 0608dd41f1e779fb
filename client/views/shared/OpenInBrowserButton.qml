import QtQuick
import Pelko

// A filled button that hands something to the system browser: the
// open-in-browser icon before its label.
FilledButton {
    id: button
    // Less room on the icon's side, which follows the reading direction.
    leftPadding: LayoutMirroring.enabled ? 16 : 12
    rightPadding: LayoutMirroring.enabled ? 12 : 16
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    // No ids inside: the content item is a deferred property.
    contentItem: Item {
        implicitWidth: (children[0] as Row).implicitWidth
        implicitHeight: (children[0] as Row).implicitHeight
        Row {
            anchors.centerIn: parent
            spacing: 8
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "open_in_browser"
                size: 18
                color: button.labelColor
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                textFormat: Text.PlainText
                font: Theme.labelLarge
                color: button.labelColor
            }
        }
    }
}
