import QtQuick
import Pelko

// A full page for editing a list of short distinct texts: add, edit, select,
// delete, drag into a new order, or throw every change away. Leaving the page
// hands the edited list back; a back press while entries are selected only
// clears the selection.
Item {
    id: page
    property string title: ""
    // The starting list; read once, when the page opens.
    property var items: []
    // Entry text to the title shown for it.
    property var titleBuilder: function (text) { return text }
    // Where the page closes (popWith) and its dialogs open.
    property var navigator: null
    property Item dialogHost: null
    // Emitted when the page closes without a navigator.
    signal done(var result)

    readonly property alias model: entries
    property var _initial: items

    ListInputModel { id: entries }
    Component.onCompleted: entries.items = _initial

    // The page's pop guard: it never closes without handing back its list.
    function tryPop() {
        if (entries.selecting) {
            entries.clearSelection()
            return false
        }
        const list = entries.items
        if (navigator) navigator.popWith(list)
        else done(list)
        return false
    }

    function handleAddOrEdit(existing) {
        const isNew = existing === undefined || existing === null
        const original = isNew ? "" : existing
        const field = {
            label: L10n.value,
            value: original,
            validator: function (text) {
                return entries.isAvailable(text, original) ? null : L10n.existsTip(L10n.value)
            }
        }
        return dialogHost.showCommonDialog(addDialog, { title: isNew ? L10n.add : L10n.edit, field: field },
                                           function (result) {
                                               if (result === undefined || result === null) return
                                               entries.addOrEdit(original, result, isNew)
                                           })
    }
    function handleReset() {
        return dialogHost.showCommonDialog(confirmDialog, { message: L10n.resetPageChangesTip },
                                           function (answer) { if (answer === true) entries.reset() })
    }

    Component { id: addDialog; AddDialog {} }
    Component {
        id: confirmDialog
        CommonDialog {
            id: confirm
            property string message: ""
            title: L10n.tip
            actions: [
                TextButton { objectName: "cancelButton"; text: L10n.cancel; onClicked: confirm.done(false) },
                TextButton { objectName: "confirmButton"; text: L10n.confirm; onClicked: confirm.done(true) }
            ]
            Text {
                width: confirm.box.width
                text: confirm.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.labelLarge
                color: Theme.scheme.onSurface
            }
        }
    }

    CommonScaffold {
        id: scaffold
        anchors.fill: parent
        title: page.title
        actions: [
            Row {
                spacing: 2
                IconButton {
                    objectName: "deleteButton"
                    visible: entries.selecting
                    iconName: "delete"
                    width: 32; height: 32
                    background: Rectangle { radius: width / 2; color: Theme.scheme.secondaryContainer }
                    iconColor: Theme.scheme.onSecondaryContainer
                    onClicked: entries.deleteSelected()
                }
                IconButton {
                    objectName: "resetButton"
                    visible: !entries.selecting && entries.changed
                    iconName: "replay"
                    width: 32; height: 32
                    background: Rectangle { radius: width / 2; color: Theme.scheme.secondaryContainer }
                    iconColor: Theme.scheme.onSecondaryContainer
                    onClicked: page.handleReset()
                }
                Item { width: 2; height: 1; visible: entries.selecting || entries.changed }
                FilledButton {
                    objectName: entries.selecting ? "selectAllButton" : "addButton"
                    implicitHeight: 32
                    tonal: !entries.selecting
                    text: entries.selecting ? L10n.selectAll : L10n.add
                    onClicked: entries.selecting ? entries.selectAll() : page.handleAddOrEdit(undefined)
                }
                Item { width: 8; height: 1 }
            }
        ]

        NullStatus {
            objectName: "emptyState"
            anchors.fill: parent
            visible: entries.count === 0
            label: L10n.noData
            illustration: Component { DataEmptyIllustration {} }
        }

        ListView {
            id: list
            objectName: "entryList"
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            topMargin: 16
            bottomMargin: 80
            visible: entries.count > 0
            model: entries
            // The row being dragged and where it started.
            property int dragFrom: -1
            interactive: dragFrom < 0

            // Where a row dropped with its centre at `centerY` goes, counted
            // with the dragged row still in place.
            function dropIndex(from, centerY) {
                let above = 0
                for (let i = 0; i < count; ++i) {
                    if (i === from) continue
                    const row = itemAtIndex(i)
                    if (row && row.y + row.height / 2 < centerY) above += 1
                }
                return above >= from ? above + 1 : above
            }

            delegate: Item {
                id: slot
                required property string text
                required property bool selected
                required property int index
                width: list.width
                height: row.height
                z: lifted ? 2 : 1
                readonly property bool lifted: list.dragFrom === index

                CommonProxyDecorator {
                    id: row
                    objectName: "entry_" + slot.text
                    width: slot.width
                    height: card.height
                    lift: slot.lifted ? 1 : 0
                    Behavior on lift { NumberAnimation { duration: 200 } }
                    Drag.active: slot.lifted

                    Rectangle {
                        id: card
                        width: row.width
                        height: 56
                        readonly property bool isFirst: slot.index === 0
                        readonly property bool isLast: slot.index === list.count - 1
                        radius: 14
                        color: slot.selected ? Theme.scheme.secondaryContainer : Theme.scheme.surfaceContainer
                        // Square inner corners join the rows into one card.
                        Rectangle { visible: !card.isFirst; width: parent.width; height: parent.radius; color: parent.color }
                        Rectangle { visible: !card.isLast; y: parent.height - height; width: parent.width
                                    height: parent.radius; color: parent.color }
                        Rectangle { visible: !card.isLast; y: parent.height - 1; x: 16; width: parent.width - 32
                                    height: 1; color: Theme.scheme.outlineVariant; opacity: 0.5 }
                        MouseArea {
                            id: area
                            objectName: "entryArea"
                            anchors.fill: parent
                            drag.axis: Drag.YAxis
                            property real grabY: 0
                            onClicked: entries.selecting ? entries.toggleSelected(slot.text) : page.handleAddOrEdit(slot.text)
                            onPressAndHold: function (mouse) {
                                list.dragFrom = slot.index
                                grabY = mouse.y
                                drag.target = row
                            }
                            onReleased: {
                                if (drag.target === null) return
                                const from = list.dragFrom
                                const centerY = slot.y + row.y + row.height / 2
                                drag.target = null
                                row.y = 0
                                list.dragFrom = -1
                                entries.reorder(from, list.dropIndex(from, centerY))
                            }
                        }
                        Text {
                            objectName: "entryTitle"
                            anchors.left: parent.left
                            anchors.leftMargin: 16
                            width: parent.width - 16 - check.width - 16 - 16
                            anchors.verticalCenter: parent.verticalCenter
                            text: page.titleBuilder(slot.text)
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: Theme.bodyLarge
                            color: Theme.scheme.onSurface
                        }
                        CommonCheckBox {
                            id: check
                            objectName: "entryCheck"
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            value: slot.selected
                            onChanged: entries.toggleSelected(slot.text)
                        }
                    }
                }
            }
        }
    }
}
