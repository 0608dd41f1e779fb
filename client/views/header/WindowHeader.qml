import QtQuick
import Pelko
import Pelko.App

// The strip across the top of the window that stands in for its title bar:
// drag it to move the window, double-click it to maximise; at its end edge
// (the right, or the left in a right-to-left language) the pin, minimise,
// maximise and close buttons, close outermost.
Rectangle {
    id: header
    objectName: "windowHeader"
    required property WindowHeaderState headerState
    implicitHeight: 40
    color: Theme.scheme.surface
    Behavior on color { ColorAnimation { duration: 200 } }

    Rectangle {
        id: dragArea
        objectName: "windowHeaderDragArea"
        anchors.fill: parent
        readonly property color tint: Theme.scheme.secondary
        color: Qt.rgba(tint.r, tint.g, tint.b, 38 / 255)
        DragHandler {
            target: null
            onActiveChanged: if (active) header.headerState.startDragging()
        }
        TapHandler {
            onDoubleTapped: header.headerState.updateMaximized()
        }
    }

    CommonMinIconButtonTheme {
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        Row {
            spacing: 4
            IconButton {
                id: pinButton
                objectName: "pinButton"
                text: header.headerState.isPinned ? L10n.windowUnpin : L10n.windowPin
                iconColor: header.headerState.isPinned ? Theme.scheme.primary : Theme.scheme.onSurfaceVariant
                contentItem: Item {
                    implicitWidth: pinButton.iconSize
                    implicitHeight: pinButton.iconSize
                    PushPinIcon {
                        objectName: "pinIcon"
                        anchors.centerIn: parent
                        size: pinButton.iconSize
                        filled: header.headerState.isPinned
                        color: pinButton.iconColor
                    }
                }
                onClicked: header.headerState.updatePin()
            }
            IconButton {
                objectName: "minimizeButton"
                iconName: "remove"
                text: L10n.windowMinimize
                onClicked: header.headerState.minimize()
            }
            IconButton {
                objectName: "maximizeButton"
                // Two overlapping squares while maximised, one square otherwise.
                iconName: header.headerState.isMaximized ? "filter_none" : "crop_square"
                text: header.headerState.isMaximized ? L10n.windowRestore : L10n.windowMaximize
                onClicked: header.headerState.updateMaximized()
            }
            IconButton {
                objectName: "closeButton"
                iconName: "close"
                text: L10n.close
                onClicked: header.headerState.close()
            }
        }
    }
}
