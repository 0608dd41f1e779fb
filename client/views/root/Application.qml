import QtQuick
import Pelko
import Pelko.App

// The root view: the boot road's choice of view under the window header and
// the start-up splash over everything; it tells the state the size it has to
// lay out, shows the shell's status messages and asks about the links that
// come in. Ctrl+W hides the window to the tray or exits, by the settings.
// The whole window is one direction scope: the notices and the dialogs over
// the frame mirror under Persian as the pages do.
LayoutDirectionScope {
    id: root
    objectName: "application"
    required property AppState appState
    required property DesktopShell shell
    // The boot road's state and the login view's model; without them the
    // boot view stays.
    property BootState bootState: null
    property LoginServices loginServices: null
    property HomeServices home: null
    // The font database's warm-up: the splash's column waits for it. Without
    // one the column comes with the frame and its text fills the database
    // itself.
    property FontWarmUp fonts: null
    // Every screen's notice, and the dialogs' in the overlay, reach this line.
    readonly property StatusManagerState statusManagerState: root.shell.status

    onWidthChanged: appState.setViewSize(width, height)
    onHeightChanged: appState.setViewSize(width, height)
    Component.onCompleted: {
        appState.setViewSize(width, height)
        root.shell.messages.attachView()
    }
    Component.onDestruction: root.shell.messages.detachView()

    Shortcut {
        sequence: "Ctrl+W"
        onActivated: root.shell.closeWindowIntent()
    }
    // A paused window draws again as soon as the pointer moves over it.
    PointerMoves {
        window: root.Window.window
        onMoved: root.shell.pointerHover()
    }

    // The header and the root view are made once the first frame is on the
    // screen: for its first second the splash covers them anyway, and the
    // first frame comes sooner without them. Their own file, so that nothing
    // of theirs loads with this one.
    Loader {
        id: frame
        anchors.fill: parent
    }
    // Made a turn after the first frame, so that what else waits for that
    // frame goes first; and after half a second in a window that starts
    // hidden (a silent start to the tray) and draws no frame.
    Timer {
        id: frameTimer
        interval: 500
        running: frame.status === Loader.Null
        onTriggered: root.makeFrame()
    }
    Connections {
        target: root.Window.window
        enabled: frame.status === Loader.Null
        function onFrameSwapped() {
            frameTimer.interval = 0
            frameTimer.restart()
        }
    }
    function makeFrame() {
        if (frame.status !== Loader.Null) return
        frame.setSource("ApplicationFrame.qml", { appState: root.appState, shell: root.shell, bootState: root.bootState,
                                                  loginServices: root.loginServices, home: root.home })
        statusLayer.setSource("ShellStatusView.qml", { status: root.shell.status })
    }
    BootSplash {
        anchors.fill: parent
        z: 100
        // Its column over the boot view's, which is centred below the
        // header's 40 px strip (WindowHeaderContainer).
        columnOffset: 20
        // Its column comes with the frame, once the fonts are in.
        columnReady: frame.status !== Loader.Null && (root.fonts === null || root.fonts.ready)
    }
    // The status messages come with the frame: the splash covers them in
    // that first second too, and their card's text and button would each
    // load a font of their own before the first frame (a message that came
    // meanwhile shows once they are there).
    Loader {
        id: statusLayer
        anchors.fill: parent
    }
    FocusInView {}
    DialogHost {
        id: dialogs
    }
    Component {
        id: linkDialog
        LinkConfirmDialog {}
    }
    Component {
        id: messageDialog
        ConfirmDialog {}
    }
    // The application's questions (a damaged store, a delete to confirm, a
    // failure to read): the answer goes back to whoever asked.
    Connections {
        target: root.shell.messages
        function onQuestionRequested(id: int, title: string, message: string, cancelText: string,
                                     confirmText: string, cancelable: bool, dismissible: bool) {
            dialogs.showCommonDialog(messageDialog,
                                     { title: title, message: message, cancelText: cancelText,
                                       confirmText: confirmText, cancelable: cancelable },
                                     function (answer) { root.shell.messages.answer(id, answer) }, dismissible)
        }
    }
    Connections {
        target: root.shell.links
        function onConfirmationRequested(id: int, url: string) {
            dialogs.showCommonDialog(linkDialog, { url: url, prompts: root.shell.links },
                                     function (confirmed) { root.shell.links.answer(id, confirmed === true) })
        }
    }
}
