import QtQuick
import Pelko
import Pelko.App

// The three ways of adding a profile: a QR code picture, a local file, or an
// address typed into a dialog (checked as typed, handed on untrimmed).
AdaptiveSheetScaffold {
    id: view
    property ProfilesServices services: null
    property Item dialogHost: null
    objectName: "addProfileView"
    title: L10n.add + L10n.profile

    function openUrlDialog() {
        const dialogs = view.dialogHost ? view.dialogHost : ViewContext.dialogHostFor(view)
        if (!dialogs) return null
        return dialogs["showCommonDialog"](urlDialog, {
            title: L10n.importFromURL, labelText: L10n.url, autovalidateMode: "unfocus",
            validator: function (text) { return view.services ? view.services.urlError(text) : "" }
        }, function (result) {
            if (result === undefined || result === null || !view.services) return
            view.services.addFromUrl(result)
            view.done(undefined)
        })
    }

    Component { id: urlDialog; InputDialog {} }

    Column {
        width: view.width
        topPadding: 8
        ListItem {
            objectName: "addFromQrCode"
            width: parent.width
            leadingIcon: "qr_code"
            title: L10n.qrcode
            subtitle: L10n.qrcodeDesc
            tapAction: function () { if (view.services) view.services.addFromQrCode() }
        }
        ListItem {
            objectName: "addFromFile"
            width: parent.width
            leadingIcon: "upload_file"
            title: L10n.file
            subtitle: L10n.fileDesc
            tapAction: function () { if (view.services) view.services.addFromFile() }
        }
        ListItem {
            objectName: "addFromUrl"
            width: parent.width
            leadingIcon: "cloud_download"
            title: L10n.url
            subtitle: L10n.urlDesc
            tapAction: function () { view.openUrlDialog() }
        }
    }
}
