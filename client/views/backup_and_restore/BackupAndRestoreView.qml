import QtQuick
import Pelko
import Pelko.App

// Backup and restore: the WebDAV target with its server's check, backups to
// and restores from the server or a local file, and the restore strategy.
// Every job runs under the page's loading indicator, one at a time; a WebDAV
// job can be cancelled while it runs.
CommonScaffold {
    id: view
    objectName: "backupAndRestoreView"
    required property AppState appState
    required property string page
    required property string label
    required property BackupRestoreModel services
    readonly property BackupRestoreModel model: services
    title: L10n.backupAndRestore
    isLoading: view.model.loading

    // The server is checked while the page shows.
    Component.onCompleted: view.model.pageShown()
    // A page closed while the restore dialog was open starts nothing.
    property bool closing: false
    Component.onDestruction: {
        closing = true
        view.model.pageHidden()
    }

    function host() { return ViewContext.dialogHostFor(view) }
    readonly property Component formDialog: Qt.createComponent("BackupWebDavFormDialog.qml")
    readonly property Component restoreDialog: Qt.createComponent("BackupRestoreOptionsDialog.qml")
    readonly property Component optionsDialog: Qt.createComponent("qrc:/qt/qml/Pelko/OptionsDialog.qml")

    function openForm() {
        view.host().showCommonDialog(view.formDialog, { model: view.model, target: view.model.formTarget() }, null)
    }
    function askRestore(remote: bool) {
        const model = view.model
        const page = view
        view.host().showCommonDialog(view.restoreDialog, {}, function (option) {
            if (option === undefined || !page || page.closing) return
            if (remote) model.restoreOnWebDAV(option)
            else model.restoreOnLocal(option)
        })
    }
    function openStrategy() {
        const model = view.model
        const texts = model.strategyTexts
        view.host().showCommonDialog(view.optionsDialog, {
            title: L10n.restoreStrategy, options: [0, 1], value: model.strategy,
            textBuilder: function (v) { return texts[v] } },
            function (result) { if (result !== undefined) model.setStrategy(result) })
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 16
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Column {
            id: column
            width: parent.width
            ListHeader {
                width: column.width
                title: L10n.remote
                topInset: 8 * Theme.apFactor
            }
            BackupButtonRow {
                objectName: "webDavBind"
                visible: !view.model.bound
                width: column.width
                leadingIcon: "account_box"
                title: L10n.noInfo
                subtitle: L10n.pleaseBindWebDAV
                buttonText: L10n.bind
                tonal: true
                onActivated: view.openForm()
            }
            BackupAccountRow {
                objectName: "webDavAccountRow"
                visible: view.model.bound
                width: column.width
                model: view.model
                onEdit: view.openForm()
            }
            ListItem {
                objectName: "webDavFile"
                visible: view.model.bound
                width: column.width
                title: L10n.file
                subtitle: view.model.fileName
                delegate: InputDelegate {
                    title: L10n.file
                    value: view.model.fileName
                    resetValue: "backup.zip"
                    changedAction: function (result) {
                        if (result !== undefined) view.model.setFileName(result)
                    }
                }
            }
            ListItem {
                objectName: "webDavBackup"
                visible: view.model.bound
                width: column.width
                title: L10n.backup
                subtitle: L10n.remoteBackupDesc
                tapAction: function () { view.model.backupOnWebDAV() }
            }
            ListItem {
                objectName: "webDavRestore"
                visible: view.model.bound
                width: column.width
                title: L10n.restore
                subtitle: L10n.restoreFromWebDAVDesc
                tapAction: function () { view.askRestore(true) }
            }
            // A WebDAV job waits on a server that may be slow or stuck: it
            // can be stopped from here, by pointer or keyboard.
            BackupButtonRow {
                objectName: "webDavCancel"
                visible: view.model.cancellable
                width: column.width
                leadingIcon: "cloud_off"
                title: L10n.remote
                buttonText: L10n.cancel
                onActivated: view.model.cancel()
            }
            ListHeader {
                width: column.width
                title: L10n.local
            }
            ListItem {
                objectName: "localBackup"
                width: column.width
                title: L10n.backup
                subtitle: L10n.localBackupDesc
                tapAction: function () { view.model.backupOnLocal() }
            }
            ListItem {
                objectName: "localRestore"
                width: column.width
                title: L10n.restore
                subtitle: L10n.restoreFromFileDesc
                tapAction: function () { view.askRestore(false) }
            }
            ListHeader {
                width: column.width
                title: L10n.options
            }
            BackupButtonRow {
                objectName: "restoreStrategy"
                width: column.width
                title: L10n.restoreStrategy
                buttonText: view.model.strategyText
                onActivated: view.openStrategy()
            }
        }
    }
}
