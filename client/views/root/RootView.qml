import QtQuick
import Pelko
import Pelko.App

// Chooses what the client shows: the region screen while the region is
// refused, the home page once ready and signed in, the boot view while the
// boot decides, else the login view; all of it in the interface language's
// direction (right to left under Persian).
LayoutDirectionScope {
    id: root
    objectName: "rootView"
    // Without the boot road's state and the login services, the boot view stays.
    property BootState bootState: null
    property LoginServices loginServices: null
    required property AppState appState
    // The home page's frame and models.
    property DesktopShell shell: null
    property HomeServices home: null

    // What the boot road shows; -1 until its state and the login services are
    // there. Each view is made anew by the loader, so a view that is left is
    // gone (Qt 6.4's loader cannot make a component bound to this file, hence
    // the files and their first properties).
    readonly property int shown: root.bootState && root.loginServices && root.shell && root.home ? root.bootState.view : -1
    onShownChanged: show()
    Component.onCompleted: show()

    function show() {
        switch (root.shown) {
        case BootState.Region:
            loader.setSource("RegionGateView.qml", { bootState: root.bootState })
            break
        case BootState.Home:
            loader.setSource("HomePage.qml", { appState: root.appState, shell: root.shell, home: root.home })
            break
        case BootState.Login:
            loader.setSource("LoginPage.qml", { services: root.loginServices })
            break
        default:
            loader.setSource("BootLoadingView.qml", {})
        }
    }

    Loader {
        id: loader
        anchors.fill: parent
    }
}
