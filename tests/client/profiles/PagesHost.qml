import QtQuick
import Pelko
import Pelko.App

// A page as the home page's navigator would hold it, with the sheet host
// (whose full pages go on the same navigator) and the dialog host.
LayoutDirectionScope {
    id: root
    required property QtObject services
    required property string viewFile
    property var pageProps: ({})
    readonly property Navigator navigator: nav
    Rectangle { anchors.fill: parent; color: Theme.scheme.surface }
    Navigator {
        id: nav
        anchors.fill: parent
        Component.onCompleted: {
            const props = Object.assign({ services: root.services }, root.pageProps)
            nav.open(Qt.createComponent(root.viewFile), props, null)
        }
    }
    SheetHost { navigator: nav }
    DialogHost {}
}
