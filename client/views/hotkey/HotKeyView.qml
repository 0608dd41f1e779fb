pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// The five actions with their global hotkeys; a tap records a new one.
CommonScaffold {
    id: view
    objectName: "hotKeyView"
    required property AppState appState
    required property string page
    required property string label
    required property HotKeyModel services
    readonly property HotKeyModel model: services
    readonly property Component recorder: Qt.createComponent("HotKeyRecorder.qml")
    readonly property Component tipDialog: Qt.createComponent("HotKeyTipDialog.qml")
    title: L10n.hotkeyManagement

    function host() { return ViewContext.dialogHostFor(view) }

    function record(row: int) {
        view.model.beginRecording(row)
        view.host().showCommonDialog(view.recorder, { model: view.model, title: view.model.titles[row] },
                                     function (choice) { view.finish(choice) })
    }
    // The recorder closed: with "confirm", "remove" or nothing (dismissed).
    function finish(choice) {
        if (choice === "remove") {
            view.model.remove()
        } else if (choice === "confirm") {
            const message = view.model.confirm()
            if (message !== "")
                view.host().showCommonDialog(view.tipDialog, { message: message }, null)
        } else {
            view.model.endRecording()
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: rows.implicitHeight + 16
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Column {
            id: rows
            width: parent.width
            Repeater {
                model: view.model.titles
                delegate: ListItem {
                    id: row
                    required property string modelData
                    required property int index
                    objectName: "hotKeyRow_" + index
                    width: rows.width
                    title: modelData
                    subtitle: view.model.texts[index] ?? ""
                    // The keys are what the row is about: heard with its name.
                    accessibleName: subtitle !== "" ? title + ", " + subtitle : title
                    subtitleColor: Theme.scheme.primary
                    tapAction: function () { view.record(row.index) }
                }
            }
        }
    }
}
