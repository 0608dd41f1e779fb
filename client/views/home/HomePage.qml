pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// The home screen: the application's pages side by side in one pager, with
// the navigation rail beside them in wide layouts and a navigation bar below
// them in the narrow one. The pager follows the current page; the back
// action first closes what was opened over a page, then hides the window (or
// exits, by the settings).
Item {
    id: root
    objectName: "homePage"
    required property AppState appState
    required property DesktopShell shell
    required property HomeServices home
    readonly property SidebarState sidebar: shell.sidebar
    // The pager of the home body, for the back action.
    property HomePager pager: null

    // The home route: in the narrow layout pages push onto it and cover the
    // navigation bar; in the wide ones each page has a stack of its own.
    Navigator {
        id: homeRoute
        objectName: "homeRoute"
        anchors.fill: parent
        // The narrow layout's rows open their pages out of themselves.
        containerTransitions: root.sidebar.isMobile
        initialItem: homeBody
    }
    Component {
        id: homeBody
        AppSidebarContainer {
            sidebar: root.sidebar
            Rectangle {
                anchors.fill: parent
                color: Theme.scheme.surface
                HomePager {
                    Component.onCompleted: root.pager = this
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.bottom: bar.visible ? bar.top : parent.bottom
                    sidebar: root.sidebar
                    appState: root.appState
                    home: root.home
                }
                HomeNavigationBar {
                    id: bar
                    visible: root.sidebar.isMobile
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    sidebar: root.sidebar
                }
            }
        }
    }
    // The diagnostics page, from the connection-trouble dialog.
    Connections {
        target: root.home.dashboard
        function onDiagnosticsRequested() {
            if (root.home.diagnostics)
                homeRoute.open(Qt.resolvedUrl("SystemDiagnosticsView.qml"), { services: root.home.diagnostics }, null)
        }
    }
    // The update checker's offer and progress.
    UpdateDialogsLayer { dialogs: root.home.updateDialogs }
    // Sheets and side sheets of every page.
    SheetHost {
        navigator: homeRoute
    }

    function back() {
        if (homeRoute.depth > 1) {
            homeRoute.back()
            return
        }
        const stack = root.pager ? root.pager.currentStack() : null
        if (stack && stack.depth > 1) {
            stack.back()
            return
        }
        root.shell.closeWindowIntent()
    }
    Shortcut {
        sequences: ["Alt+Left", "Back"]
        onActivated: root.back()
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: root.back()
    }
}
