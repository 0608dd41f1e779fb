import QtQuick
import Pelko
import Pelko.App

// The node selection page inside the interface's direction scope, as the
// root view holds it (right to left under Persian).
LayoutDirectionScope {
    id: scope
    required property NodeSelectionPageModel page

    NodeSelectionPage {
        anchors.fill: parent
        page: scope.page
    }
}
