pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// The hidden self-test of the connection path: eight checks in a fixed
// order, each with its fix, then "Re-check" and the one-tap repair side by
// side. The run starts once the page has its first frame; leaving the page
// ends it at the next check.
CommonScaffold {
    id: page
    objectName: "systemDiagnosticsView"
    required property DiagnosticsServices services
    readonly property SystemDiagnosticsModel model: services.createPage()
    readonly property bool busy: model.running || model.fixing || model.repairing
    property RepairProgressDialog _progress: null
    // A file's component: the dialog host makes it outside this page's context.
    readonly property Component progressDialog: Qt.createComponent("RepairProgressDialog.qml")
    title: model.title
    Component.onCompleted: ViewContext.later(page, function () { page.model.recheck() })
    Component.onDestruction: {
        if (_progress) _progress.done(undefined)
        model.destroy()
    }

    Connections {
        target: page.model
        function onBusyChanged() {
            if (page.model.repairing && !page._progress) {
                const host = ViewContext.dialogHostFor(page) as DialogHost
                if (host) page._progress = host.showCommonDialog(page.progressDialog, { text: page.model.reconnectingText },
                                                                 null, false)
            } else if (!page.model.repairing && page._progress) {
                page._progress.done(undefined)
                page._progress = null
            }
        }
        function onRepairFinished(ok: bool, text: string) {
            note.show(text, ok ? Theme.status.success : Theme.scheme.error)
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: column.implicitHeight + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: column
            x: 16
            y: 8
            width: scroller.width - 32
            spacing: 8
            Repeater {
                // The rows stay; only what each shows changes.
                model: 8
                DiagnosticsRowCard {
                    required property int index
                    width: column.width
                    row: page.model.rows[index]
                    fixShown: !page.busy
                    onFixPressed: key => page.model.fix(key)
                }
            }
            Item { width: 1; height: 8 }
            Row {
                width: parent.width
                spacing: 12
                RescueActionButton {
                    objectName: "diagRecheck"
                    width: (parent.width - parent.spacing) / 2
                    iconName: "refresh"
                    busy: page.model.running
                    text: page.model.recheckText
                    enabled: !page.busy
                    onClicked: page.model.recheck()
                }
                RescueActionButton {
                    objectName: "diagRepair"
                    width: (parent.width - parent.spacing) / 2
                    filled: true
                    iconName: "bolt"
                    text: page.model.reconnectText
                    enabled: !page.busy
                    onClicked: page.model.repair()
                }
            }
        }
    }
    FloatingNote {
        id: note
        duration: 2000
    }
}
