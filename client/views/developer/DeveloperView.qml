import QtQuick
import Pelko
import Pelko.App

// Developer mode: its switch, and the test and maintenance actions. The
// crash and the clearing of all data ask first.
BaseScaffold {
    id: view
    objectName: "developerView"
    required property AppState appState
    required property string page
    required property string label
    required property DeveloperModel services
    readonly property DeveloperModel model: services
    title: L10n.developerMode

    function host() { return ViewContext.dialogHostFor(view) }
    readonly property Component confirmDialog: Qt.createComponent("qrc:/qt/qml/Pelko/ConfirmDialog.qml")
    function confirmThen(message: string, action) {
        view.host().showCommonDialog(view.confirmDialog, { message: message },
            function (ok) { if (ok === true) action() })
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 16
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Column {
            id: column
            width: parent.width
            topPadding: 8
            CommonCard {
                x: 16
                width: column.width - 32
                height: modeRow.implicitHeight
                ListItem {
                    id: modeRow
                    objectName: "developerModeSwitch"
                    width: parent.width
                    title: L10n.developerMode
                    delegate: ListSwitchDelegate {
                        value: view.model.developerMode
                        changedAction: function (on) { view.model.setDeveloperMode(on) }
                    }
                }
            }
            ListHeader {
                width: column.width
                title: L10n.options
            }
            ListItem {
                objectName: "developerMessageTest"
                width: column.width
                title: L10n.messageTest
                tapAction: function () { ViewContext.showNotifier(view, L10n.messageTestTip) }
            }
            ListItem {
                objectName: "developerLogsTest"
                width: column.width
                title: L10n.logsTest
                tapAction: function () { view.model.logsTest() }
            }
            ListItem {
                objectName: "developerCrashTest"
                width: column.width
                title: L10n.crashTest
                tapAction: function () {
                    const model = view.model
                    view.confirmThen(L10n.confirmForceCrashCore, function () { model.crashCore() })
                }
            }
            ListItem {
                objectName: "developerClearData"
                width: column.width
                title: L10n.clearData
                tapAction: function () {
                    const model = view.model
                    view.confirmThen(L10n.confirmClearAllData, function () { model.clearData() })
                }
            }
            ListItem {
                objectName: "developerPruneCache"
                width: column.width
                title: L10n.pruneCache
                tapAction: function () { view.model.pruneCache() }
            }
        }
    }
}
