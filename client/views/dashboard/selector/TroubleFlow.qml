import QtQuick
import Pelko
import Pelko.App

// What a failed subscription refresh offers: the connection-trouble dialog,
// its repair with a progress dialog, the repair's receipt, and the refresh
// again after a successful repair. Shared by the refresh button and the node
// selection page; whatever it shows goes with its owner.
Item {
    id: flow
    required property ConnectionTroubleModel trouble
    // The dialog host; the nearest one above by default.
    property Item dialogHost: null
    // The dialog's title and message; the subscription's trouble by default.
    property string title: trouble.subTitle
    property string message: trouble.subBody
    // The dialog has closed (whatever was chosen).
    signal closed()
    // The repair succeeded: the owner refreshes again.
    signal retry()
    property bool _awaitingRepair: false
    property RepairProgressDialog _progress: null

    function _host() { return flow.dialogHost ? flow.dialogHost : ViewContext.dialogHostFor(flow) }
    function show() {
        const host = _host()
        if (!host) { console.warn("TroubleFlow: no dialog host"); flow.closed(); return }
        host.showCommonDialog(troubleDialog, { model: flow.trouble, title: flow.title, message: flow.message },
                              function (choice) {
            flow.closed()
            if (choice === ConnectionTroubleDialog.Diagnostics) flow.trouble.openDiagnostics()
            else if (choice === ConnectionTroubleDialog.Reconnect) flow._reconnect()
        })
    }
    function _reconnect() {
        _awaitingRepair = true
        flow.progress(true)
        trouble.reconnect()
    }
    // The repair's progress dialog, not dismissible, for a repair the owner
    // runs itself (the sign-in's automatic one) as for the dialog's own.
    function progress(shown: bool) {
        if (shown && !flow._progress) {
            const host = _host()
            if (host) flow._progress = host.showCommonDialog(progressDialog, { text: flow.trouble.reconnectingText },
                                                             null, false)
        } else if (!shown && flow._progress) {
            flow._progress.done(undefined)
            flow._progress = null
        }
    }
    // A short green (or red) note over the window's foot.
    function note(text: string, tone: color, ms: int) {
        floating.duration = ms
        floating.show(text, tone)
    }
    Connections {
        target: flow.trouble
        function onReconnected(ok: bool) {
            if (!flow._awaitingRepair) return
            flow._awaitingRepair = false
            flow.progress(false)
            flow.note(ok ? flow.trouble.reconnectedText : flow.trouble.stillFailingText,
                      ok ? Theme.status.success : Theme.scheme.error, 2000)
            if (ok) flow.retry()
        }
    }
    FloatingNote { id: floating }
    Component { id: troubleDialog; ConnectionTroubleDialog {} }
    Component { id: progressDialog; RepairProgressDialog {} }
}
