import QtQuick
import Pelko
import Pelko.App

// The window's header and, below it, the root view: what the application
// view makes once its first frame is on the screen.
WindowHeaderContainer {
    id: frame
    required property AppState appState
    required property DesktopShell shell
    property BootState bootState: null
    property LoginServices loginServices: null
    property HomeServices home: null
    headerState: frame.shell.header
    RootView {
        anchors.fill: parent
        bootState: frame.bootState
        loginServices: frame.loginServices
        appState: frame.appState
        shell: frame.shell
        home: frame.home
    }
}
