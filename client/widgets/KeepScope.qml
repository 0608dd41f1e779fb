import QtQuick
import Pelko

// A page of a paged or lazy list that asks to stay alive (with its state)
// while out of view. Without `keep` the page is dropped when it leaves the
// view and built afresh when it returns.
Item {
    id: root
    property bool keep: false
    // Whether the page is in view; bound by the list that holds the scope.
    property bool inView: true
    property Component content
    readonly property Item item: loader.item as Item
    Loader {
        id: loader
        anchors.fill: parent
        active: root.keep || root.inView
        sourceComponent: root.content
    }
}
