import QtQuick
import Pelko
import Pelko.App

// Shows the update checker's dialogs over the page that holds it: the offer
// and the download's progress. Each progress dialog is closed by its own
// number, never by closing whatever happens to be on top.
Item {
    id: layer
    // None: the checker shows nothing.
    property UpdateDialogs dialogs: null
    property var progressItems: ({})
    Component.onCompleted: if (dialogs) dialogs.attachView(true)
    Component.onDestruction: if (dialogs) dialogs.attachView(false)

    Component { id: offerDialog; UpdateOfferDialog {} }
    Component { id: progressDialog; UpdateProgressDialog {} }

    Connections {
        target: layer.dialogs
        function onQuestionRequested(id: int, title: string, body: string, confirmText: string, cancelText: string,
                                     hasCancel: bool, dismissible: bool) {
            const host = ViewContext.dialogHostFor(layer) as DialogHost
            if (!host) {
                layer.dialogs.answer(id, -1)
                return
            }
            const dialogs = layer.dialogs
            host.showCommonDialog(offerDialog, { title: title, message: body, confirmText: confirmText,
                                                 cancelText: cancelText, hasCancel: hasCancel },
                                  function (result) { dialogs.answer(id, result === true ? 1 : result === false ? 0 : -1) },
                                  dismissible)
        }
        function onProgressOpened(id: int, title: string, cancelText: string) {
            const host = ViewContext.dialogHostFor(layer) as DialogHost
            if (!host) return
            const item = host.showCommonDialog(progressDialog, { title: title, cancelText: cancelText,
                                                                 dialogs: layer.dialogs, dialogId: id },
                                               null, false)
            layer.progressItems[id] = item
        }
        function onProgressClosed(id: int) {
            const item = layer.progressItems[id]
            delete layer.progressItems[id]
            if (item) item.done(undefined)
        }
    }
}
