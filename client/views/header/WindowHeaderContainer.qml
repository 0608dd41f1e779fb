import QtQuick
import Pelko
import Pelko.App

// Keeps the header's strip free at the top of the window and lays the
// header over it; the application view fills the rest. The header mirrors
// with the interface language, as a desktop mirrors a right-to-left window's
// title bar: its buttons go to the left edge, close outermost.
LayoutDirectionScope {
    id: container
    required property WindowHeaderState headerState
    default property alias content: body.data
    // The header's strip; the views below it are centred in the rest.
    readonly property real headerHeight: 40

    // Declared first: the keyboard's walk follows the order of the items, and
    // the header's buttons come before the page in reading order. Drawn over
    // the body all the same.
    WindowHeader {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: container.headerHeight
        headerState: container.headerState
        z: 1
    }
    Item {
        id: body
        objectName: "windowHeaderBody"
        anchors.fill: parent
        anchors.topMargin: container.headerHeight
    }
}
