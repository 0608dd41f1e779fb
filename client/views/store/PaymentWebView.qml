import QtQuick
import Pelko
import Pelko.App

// The payment site inside the page. Without the web view runtime, or when the
// view cannot start, a panel says so; "Open in browser", the QR tab and the
// status checks stay usable either way.
Item {
    id: pane
    required property PaymentPageModel model
    // The page shows the view; a failure marked while hidden is not shown.
    property bool shown: true
    property bool loading: true
    property bool failed: false
    property string failure: ""

    function markFailed(text: string) {
        if (!pane.shown) return
        const hadKeyboard = failedPanel.keyboardIn(web.item as Item)
        pane.loading = false
        pane.failed = true
        pane.failure = text
        if (hadKeyboard) failedPanel.takeKeyboard()
    }

    Component.onCompleted: {
        const version = WebViewProfile.runtimeVersion
        if (WebViewProfile.startRefused) {
            model.log("WebView2 init failed: cannot start here")
            markFailed(L10n.webViewStartFailed)
            return
        }
        if (version === "") {
            model.log("WebView2 runtime: not installed")
            markFailed(L10n.webViewRuntimeMissing)
            return
        }
        model.log("WebView2 runtime: " + version)
        web.setSource("PaymentWebEngine.qml", { model: pane.model })
    }

    Loader {
        id: web
        anchors.fill: parent
        visible: status === Loader.Ready && !pane.failed
        onStatusChanged: {
            if (status !== Loader.Error) return
            pane.model.log("WebView2 init failed: " + Qt.createComponent("PaymentWebEngine.qml").errorString())
            pane.markFailed(L10n.webViewStartFailed)
        }
    }
    Connections {
        target: web.item
        ignoreUnknownSignals: true
        function onLoaded() { pane.loading = false }
        function onUnreachable() { pane.markFailed(L10n.networkException) }
    }

    // A page that never reports its end still ends the spinner.
    Timer {
        interval: 10000
        running: pane.loading && !pane.failed
        onTriggered: {
            pane.model.log("load event timeout, force-hiding spinner")
            pane.loading = false
        }
    }

    CommonCircleLoading {
        objectName: "webLoading"
        anchors.centerIn: parent
        width: 32
        height: 32
        visible: pane.loading && !pane.failed
    }

    WebFailurePanel {
        id: failedPanel
        objectName: "webFailed"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        visible: pane.failed
        text: pane.failure
        buttonName: "openInBrowserFailed"
        buttonText: L10n.openInBrowser
        buttonEnabled: pane.model.canOpenInBrowser
        onOpenClicked: pane.model.openInBrowser()
    }

    OpenInBrowserButton {
        objectName: "openInBrowser"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        visible: !pane.failed
        enabled: pane.model.canOpenInBrowser
        text: L10n.openInBrowser
        onClicked: pane.model.openInBrowser()
    }
}
