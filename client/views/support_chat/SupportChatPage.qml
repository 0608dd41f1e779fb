import QtQuick
import QtQuick.Controls.Basic
import Pelko
import Pelko.App

// Live support: the chat service's page in the embedded web view, on the
// program's one profile, so the background warm-up's cache serves it. Without
// the runtime, or when the view cannot start, a panel says so and hands the
// chat to the system browser, which the top bar can do at any time.
CommonScaffold {
    id: page
    objectName: "supportChatPage"
    title: L10n.onlineSupport
    property bool loading: true
    property bool failed: false
    property string failure: ""
    // The program's chat; tests hand in one on a loopback site.
    property SupportChatServices services: SupportChatServices {}

    function markFailed(text: string) {
        if (!page.visible) return
        const hadKeyboard = failedPanel.keyboardIn(web.item as Item)
        page.loading = false
        page.failed = true
        page.failure = text
        if (hadKeyboard) failedPanel.takeKeyboard()
    }

    Component.onCompleted: {
        if (WebViewProfile.startRefused) {
            page.services.log("✗ WebView2 init failed: cannot start here")
            markFailed(L10n.webViewStartFailed)
            return
        }
        const version = WebViewProfile.runtimeVersion
        if (version === "") {
            page.services.log("WebView2 runtime: not installed")
            markFailed(L10n.webViewRuntimeMissing)
            return
        }
        page.services.log("WebView2 runtime: " + version)
        web.setSource("SupportChatWebEngine.qml", { services: page.services })
    }

    actions: [
        IconButton {
            objectName: "supportChatOpenInBrowser"
            iconName: "open_in_browser"
            text: L10n.onlineSupport
            ToolTip.visible: hovered
            ToolTip.text: L10n.onlineSupport
            onClicked: page.services.openExternally()
        }
    ]

    Item {
        anchors.fill: parent

        Loader {
            id: web
            anchors.fill: parent
            visible: status === Loader.Ready && !page.failed
            onStatusChanged: {
                if (status !== Loader.Error) return
                page.services.log("✗ WebView2 init failed: " + Qt.createComponent("SupportChatWebEngine.qml").errorString())
                page.markFailed(L10n.webViewStartFailed)
            }
        }
        Connections {
            target: web.item
            ignoreUnknownSignals: true
            function onLoaded() { page.loading = false }
            function onUnreachable() { page.markFailed(L10n.networkException) }
        }

        // A page that never reports its end still ends the spinner.
        Timer {
            interval: 10000
            running: page.loading && !page.failed
            onTriggered: {
                page.services.log("load event timeout, force-hiding spinner")
                page.loading = false
            }
        }

        CommonCircleLoading {
            objectName: "supportChatLoading"
            anchors.centerIn: parent
            width: 32
            height: 32
            visible: page.loading && !page.failed
        }

        WebFailurePanel {
            id: failedPanel
            objectName: "supportChatFailed"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 360)
            visible: page.failed
            text: page.failure
            buttonName: "supportChatOpenInBrowserFailed"
            buttonText: L10n.onlineSupport
            onOpenClicked: page.services.openExternally()
        }
    }
}
