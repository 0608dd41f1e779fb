pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Pelko
import Pelko.App

// The devices authorised on the account, this one marked, each with its
// sign-out; pulled down, the list loads again. Names and places come from
// the server and are shown as plain text.
CommonScaffold {
    id: view
    objectName: "deviceManagementView"
    required property AppState appState
    required property string page
    required property string label
    required property AccountServices services
    readonly property DeviceListModel model: services ? services.createDeviceList() : null
    title: model ? model.title : ""
    Component.onCompleted: if (model) model.load()
    Component.onDestruction: if (model) model.destroy()

    readonly property Component revokeDialog: Qt.createComponent("DeviceRevokeDialog.qml")
    function askRevoke(row: int) {
        if (!view.model || !view.model.canRevoke(row)) return
        const host = ViewContext.dialogHostFor(view) as DialogHost
        if (!host) return
        host.showCommonDialog(view.revokeDialog, { model: view.model, message: view.model.revokeText(row) },
                              function (result) { if (result === true && view.model) view.model.revoke(row) })
    }
    Connections {
        target: view.model
        function onMessage(text: string) { note.show(text, Theme.scheme.inverseSurface) }
    }

    CommonCircleLoading {
        objectName: "devicesLoading"
        anchors.centerIn: parent
        visible: view.model !== null && view.model.loading
    }
    Column {
        objectName: "devicesFailed"
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 16
        visible: view.model !== null && !view.model.loading && view.model.failed
        ReadText {
            width: parent.width
            text: view.model ? view.model.failedText : ""
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font: Theme.titleMedium
            color: Theme.scheme.onSurface
        }
        OutlinedActionButton {
            objectName: "devicesRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.model ? view.model.retryText : ""
            onClicked: if (view.model) view.model.load()
        }
    }

    Flickable {
        id: list
        objectName: "deviceList"
        anchors.fill: parent
        visible: view.model !== null && !view.model.loading && !view.model.failed
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: if (contentY < -64 && view.model) view.model.load()
        ScrollBar.vertical: CommonScrollBar {}
        Column {
            id: column
            x: 16
            y: 16
            width: list.width - 32
            spacing: 12
            ReadText {
                objectName: "deviceCount"
                width: parent.width
                text: view.model ? view.model.countText : ""
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                font: Theme.bodySmall
                color: Theme.scheme.onSurfaceVariant
            }
            Repeater {
                id: rows
                model: view.model ? view.model.rows : []
                DeviceRow {
                    required property int index
                    required property var modelData
                    objectName: "deviceRow_" + index
                    width: column.width
                    device: modelData
                    badgeText: view.model ? view.model.thisDeviceText : ""
                    signOutText: view.model ? view.model.signOutText : ""
                    onSignOut: view.askRevoke(index)
                }
            }
            ReadText {
                objectName: "devicesEmpty"
                visible: rows.count === 0
                width: parent.width
                topPadding: 48
                text: view.model ? view.model.emptyText : ""
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                font: Theme.bodyMedium
                color: Theme.scheme.onSurfaceVariant
            }
        }
    }
    FloatingNote {
        id: note
        duration: 2000
    }
}
