import QtQuick
import Pelko
import Pelko.App

// The node selection page as pushed over the dashboard: it takes a fresh
// page model from the home services and destroys it when it closes; a failed
// refresh offers the connection-trouble dialog, whose repair refreshes again.
Item {
    id: route
    objectName: "nodeSelectionRoute"
    required property HomeServices home
    readonly property NodeSelectionPageModel model: home.createNodePage()
    signal done(var result)
    Component.onDestruction: if (route.model) route.model.destroy()

    NodeSelectionPage {
        anchors.fill: parent
        page: route.model
        onBack: {
            const nav = ViewContext.navigatorFor(route) as Navigator
            if (nav) nav.back()
        }
    }
    Connections {
        target: route.model
        function onRefreshFailed(error: string) { trouble.show() }
    }
    TroubleFlow {
        id: trouble
        trouble: route.home.trouble
        onRetry: route.model.refresh()
    }
}
