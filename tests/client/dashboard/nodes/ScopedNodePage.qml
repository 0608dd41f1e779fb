import QtQuick
import Pelko
import Pelko.App

// The node selection page inside the interface's direction scope, as the
// root view holds it (right to left under Persian), `pageTop` below the
// window's top edge as the window's header puts it.
LayoutDirectionScope {
    id: scope
    required property NodeSelectionPageModel page
    property real pageTop: 0
    property real pageLeft: 0

    NodeSelectionPage {
        anchors.fill: parent
        anchors.topMargin: scope.pageTop
        anchors.leftMargin: scope.pageLeft
        page: scope.page
    }
}
