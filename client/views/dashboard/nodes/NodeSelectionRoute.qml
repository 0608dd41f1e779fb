import QtQuick
import Pelko
import Pelko.App

// The node selection page as pushed over the dashboard: it takes a fresh
// page model from the dashboard's services and destroys it when it closes; a failed
// refresh offers the connection-trouble dialog, whose repair refreshes again.
Item {
    id: route
    objectName: "nodeSelectionRoute"
    required property DashboardServices dashboard
    readonly property NodeSelectionPageModel model: dashboard.createNodePage()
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
        trouble: route.dashboard.trouble
        onRetry: route.model.refresh()
    }
}
