pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// The four geodata files: size and age, download address, download now and
// the address's edit.
CommonScaffold {
    id: view
    required property AppState appState
    required property string page
    required property string label
    required property ResourcesServices services
    readonly property ResourcesPage model: services ? services.createResourcesPage() : null
    property Item dialogHost: null
    objectName: "resourcesView"
    title: L10n.resources
    Component.onDestruction: if (model) model.destroy()

    function editAddress(row: int, label: string, address: string, defaultAddress: string) {
        const dialogs = view.dialogHost ? view.dialogHost : ViewContext.dialogHostFor(view)
        if (!dialogs) return null
        return dialogs["showCommonDialog"](Qt.createComponent("UpdateGeoUrlFormDialog.qml"),
            { title: label, address: address, defaultAddress: defaultAddress },
            function (result) { if (view.model) view.model.submitAddress(row, result) })
    }

    ListView {
        anchors.fill: parent
        model: view.model
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        delegate: Item {
            id: row
            required property int index
            required property string label
            required property string address
            required property string defaultAddress
            required property string fileLine
            required property bool busy
            objectName: "geoRow_" + label
            width: ListView.view.width
            height: column.height + 24
            Column {
                id: column
                x: 16
                y: 12
                width: parent.width - 32
                spacing: 4
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    text: row.label
                    textFormat: Text.PlainText
                    font: Theme.bodyLarge
                    color: Theme.scheme.onSurface
                }
                Text {
                    objectName: "geoFileLine"
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    // Blank, but as high as a line, until the file is there.
                    text: row.fileLine === "" ? " " : row.fileLine
                    textFormat: Text.PlainText
                    font: Theme.bodyMedium
                    color: Theme.scheme.onSurfaceVariant
                }
                Text {
                    objectName: "geoAddress"
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    text: row.address
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAnywhere
                    font: Theme.bodyMedium
                    color: ColorExt.opacity60(Theme.scheme.onSurface)
                }
                Item { width: 1; height: 4 }
                Row {
                    // From the start edge, so that right to left it sits on the right.
                    anchors.left: parent.left
                    spacing: 8
                    CommonChip {
                        objectName: "geoEdit_" + row.label
                        label: L10n.edit
                        avatar: "edit"
                        onChipPressed: view.editAddress(row.index, row.label, row.address, row.defaultAddress)
                    }
                    CommonChip {
                        objectName: "geoSync_" + row.label
                        visible: !row.busy
                        label: L10n.sync
                        avatar: "sync"
                        onChipPressed: if (view.model) view.model.sync(row.index)
                    }
                    Item {
                        objectName: "geoBusy_" + row.label
                        visible: row.busy
                        width: 30
                        height: 30
                        CommonCircleLoading { anchors.fill: parent }
                    }
                }
            }
        }
    }
}
