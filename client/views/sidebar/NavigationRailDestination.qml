import QtQuick
import Pelko
import QtQuick.Templates as T

// One destination of the navigation rail: the page's icon on a pill while it
// is selected, its name under it when labels show. Heard as a tab.
T.TabButton {
    id: destination
    required property string iconName
    required property bool selected
    required property bool showLabel
    checkable: false
    checked: selected
    focusPolicy: Qt.StrongFocus
    implicitWidth: Math.max(80, showLabel ? Math.ceil(labelMetrics.advanceWidth) + 16 : 0)
    implicitHeight: showLabel ? 64 : 56
    Accessible.name: text
    Accessible.ignored: !visible
    Keys.onReturnPressed: destination.clicked()
    Keys.onEnterPressed: destination.clicked()
    Accessible.onPressAction: if (destination.enabled) destination.clicked()

    TextMetrics {
        id: labelMetrics
        font: Theme.labelLarge
        text: destination.text
    }

    background: null
    contentItem: Item {
        Rectangle {
            objectName: "destinationIndicator"
            width: 56
            height: 32
            radius: 16
            anchors.horizontalCenter: parent.horizontalCenter
            y: destination.showLabel ? 6 : (parent.height - height) / 2
            color: destination.selected ? Theme.scheme.secondaryContainer : "transparent"
            Behavior on color { ColorAnimation { duration: 200 } }
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: Theme.scheme.onSurface
                opacity: destination.down ? 0.1 : destination.hovered ? 0.08 : 0
            }
            Icon {
                anchors.centerIn: parent
                name: destination.iconName
                size: 24
                color: destination.selected ? Theme.scheme.onSecondaryContainer : Theme.scheme.onSurfaceVariant
            }
            FocusRing { control: destination; controlRadius: 16 }
        }
        Text {
            objectName: "destinationLabel"
            visible: destination.showLabel
            y: 6 + 32 + 4  // under the indicator
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            text: destination.text
            textFormat: Text.PlainText
            font: Theme.labelLarge
            color: Theme.scheme.onSurface
        }
    }
}
