import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Pelko
import Pelko.App

// Fetches the subscription again on request. The refresh itself lives in the
// application and runs on when this button goes; the receipt and the
// trouble dialog belong to the button and are skipped once it is gone.
T.AbstractButton {
    id: root
    objectName: "refreshButton"
    required property SubscriptionRefresher refresher
    required property ConnectionTroubleModel trouble
    // The dialog host; the nearest one above by default.
    property Item dialogHost: null
    property bool busy: false
    // Set while a repair this button asked for runs.
    property bool _awaitingRepair: false
    property RepairProgressDialog _progress: null

    enabled: !busy
    implicitWidth: 40
    implicitHeight: 40
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: L10n.refreshSub
    ToolTip.visible: hovered && !busy
    ToolTip.text: L10n.refreshSub
    ToolTip.delay: 500
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    Keys.onSpacePressed: root.clicked()
    onClicked: handleRefresh()

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: Theme.scheme.primary
            opacity: root.busy ? 0 : root.down ? 0.1 : root.hovered ? 0.08 : 0
        }
        FocusRing { control: root; controlRadius: width / 2 }
    }
    contentItem: Item {
        Icon {
            objectName: "refreshIcon"
            anchors.centerIn: parent
            visible: !root.busy
            name: "refresh"
            size: 22
            color: Theme.scheme.primary
        }
        ProgressRing {
            objectName: "refreshSpinner"
            anchors.centerIn: parent
            visible: root.busy
            width: 18
            height: 18
            strokeWidth: 2
            color: Theme.scheme.primary
        }
    }

    function handleRefresh() {
        if (busy) return
        busy = true
        refresher.start()
    }
    function _host() { return dialogHost ? dialogHost : ViewContext.dialogHostFor(root) }
    function _showTrouble() {
        const host = _host()
        if (!host) { console.warn("RefreshButton: no dialog host"); return }
        host.showCommonDialog(troubleDialog, { model: root.trouble }, function (choice) {
            root.busy = false
            if (choice === "diagnostics") root.trouble.openDiagnostics()
            else if (choice === "reconnect") root._reconnect()
        })
    }
    function _reconnect() {
        _awaitingRepair = true
        const host = _host()
        if (host) _progress = host.showCommonDialog(progressDialog, { text: root.trouble.reconnectingText }, null, false)
        trouble.reconnect()
    }

    Connections {
        target: root.refresher
        function onFinished(kind: int, error: string) {
            if (!root.busy) return
            root.busy = false
            if (kind === 0) note.show(L10n.subRefreshSuccess, "#66BB6A")
            else if (kind === 2) root._showTrouble()
        }
    }
    Connections {
        target: root.trouble
        function onReconnected(ok: bool) {
            if (!root._awaitingRepair) return
            root._awaitingRepair = false
            if (root._progress) root._progress.done(undefined)
            root._progress = null
            note.show(ok ? root.trouble.reconnectedText : root.trouble.stillFailingText, ok ? "#66BB6A" : Theme.scheme.error)
            if (ok) root.handleRefresh()
        }
    }
    FloatingNote { id: note }
    Component { id: troubleDialog; ConnectionTroubleDialog {} }
    Component { id: progressDialog; RepairProgressDialog {} }
}
