import QtQuick
import Pelko

Rectangle {
    color: Theme.scheme.surface
    Navigator {
        id: nav
        anchors.fill: parent
        initialItem: Rectangle {
            color: Theme.scheme.surface
            OpenContainer {
                id: container
                y: 260; x: 0; width: 760
                navigator: nav
                closedBuilder: ListItem { property var openAction; title: "Application settings"; subtitle: "Opens as a page" }
                openBuilder: CommonScaffold { property var closeContainer; title: "Application settings"
                    Text { x: 16; y: 16; text: "Page content"; color: Theme.scheme.onSurface; font: Theme.bodyLarge } }
            }
        }
    }
    // Held 35 % into the opening: the page half faded in over the growing container.
    Component.onCompleted: Qt.callLater(function () { container.openContainer()
            container.route.animation.stop(); container.route.transition.value = 0.35 })
}
