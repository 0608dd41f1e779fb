pragma ComponentBehavior: Bound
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
    // By default the nearest navigator and dialog host around the page.
    property var navigator: null
    property Item dialogHost: null
    // Emitted when the page closes without a navigator.
    signal done(var result)

    readonly property alias model: entries
    // The entry being dragged into a new place, -1 for none.
    readonly property int draggedIndex: list.dragFrom
    property var _initial: items
    function _host() { return dialogHost ? dialogHost : ViewContext.dialogHostFor(page) }
    function _navigator() { return navigator ? navigator : ViewContext.navigatorFor(page) }

    ListInputModel { id: entries }
    Component.onCompleted: entries.items = _initial

    // The page's pop guard: it never closes without handing back its list.
    function tryPop() {
        if (entries.selecting) {
            entries.clearSelection()
            return false
        }
        const list = entries.items
        const nav = _navigator()
        if (nav) nav.popWith(list)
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
        const host = _host()
        if (!host) { console.warn("ListInputPage: no dialog host"); return null }
        return host.showCommonDialog(page.addDialog, { title: isNew ? L10n.add : L10n.edit, field: field },
                                           function (result) {
                                               if (result === undefined || result === null) return
                                               entries.addOrEdit(original, result, isNew)
                                           })
    }
    function handleReset() {
        const host = _host()
        if (!host) { console.warn("ListInputPage: no dialog host"); return null }
        return host.showCommonDialog(page.confirmDialog, { message: L10n.resetPageChangesTip },
                                           function (answer) { if (answer === true) entries.reset() })
    }

    // Made from their files: the dialog host instantiates them in its own
    // context (a component declared here is bound to this page's).
    readonly property Component addDialog: Qt.createComponent("AddDialog.qml")
    readonly property Component confirmDialog: Qt.createComponent("ConfirmDialog.qml")

    CommonScaffold {
        id: scaffold
        anchors.fill: parent
        title: page.title
        navigator: page.navigator
        actions: [
            Row {
                spacing: 2
                IconButton {
                    objectName: "deleteButton"
                    visible: entries.selecting
                    iconName: "delete"
                    text: L10n.delete
                    width: 32; height: 32
                    background: Rectangle { radius: UiGeometry.pillRadius(width, Screen.devicePixelRatio); color: Theme.scheme.secondaryContainer }
                    iconColor: Theme.scheme.onSecondaryContainer
                    onClicked: entries.deleteSelected()
                }
                IconButton {
                    objectName: "resetButton"
                    visible: !entries.selecting && entries.changed
                    iconName: "replay"
                    text: L10n.reset
                    width: 32; height: 32
                    background: Rectangle { radius: UiGeometry.pillRadius(width, Screen.devicePixelRatio); color: Theme.scheme.secondaryContainer }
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
            illustration: Qt.createComponent("DataEmptyIllustration.qml")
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
            // The row being dragged and where the pointer lifted it.
            property int dragFrom: -1
            property real grabY: 0
            interactive: dragFrom < 0
            // Where the dragged row is now (its centre, in the list's content)
            // and its height: the rows it passed move aside into the gap it
            // left, so the list shows where it will land.
            property real dragCentre: 0
            property real dragHeight: 0
            readonly property int dragTo: dragFrom < 0 ? -1 : dropIndex(dragFrom, dragCentre)
            // How far the row at `index` stands aside for the dragged one.
            function shiftOf(index: int): real {
                if (dragFrom < 0 || index === dragFrom) return 0
                if (dragTo > dragFrom && index > dragFrom && index < dragTo) return -dragHeight
                if (dragTo <= dragFrom && index >= dragTo && index < dragFrom) return dragHeight
                return 0
            }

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
                function drop() {
                    const from = list.dragFrom
                    const centerY = slot.y + row.y + row.height / 2
                    row.y = 0
                    list.dragFrom = -1
                    entries.reorder(from, list.dropIndex(from, centerY))
                }
                Connections {
                    target: tracker
                    enabled: slot.lifted
                    function onActiveChanged() { if (!tracker.active) slot.drop() }
                }
                Binding {
                    target: row
                    property: "y"
                    when: slot.lifted
                    value: tracker.point.scenePosition.y - list.grabY
                    restoreMode: Binding.RestoreNone
                }
                Binding {
                    target: list
                    property: "dragCentre"
                    when: slot.lifted
                    value: slot.y + row.y + row.height / 2
                    restoreMode: Binding.RestoreNone
                }

                CommonProxyDecorator {
                    id: row
                    objectName: "entry_" + slot.text
                    width: slot.width
                    height: card.height
                    lift: slot.lifted ? 1 : 0
                    Behavior on lift { NumberAnimation { duration: 200 } }
                    // Standing aside for the dragged row; at the drop the list
                    // takes its new order at once, so the rows jump with it.
                    transform: Translate {
                        objectName: "entryShift"
                        y: list.shiftOf(slot.index)
                        Behavior on y {
                            enabled: list.dragFrom >= 0
                            NumberAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeOut }
                        }
                    }

                    // A tap edits the entry, or toggles it while entries are
                    // selected; the checkbox always toggles; a long press
                    // lifts the row, which then follows the pointer.
                    CommonSelectedInputListItem {
                        id: card
                        width: row.width
                        height: 56
                        title: page.titleBuilder.call(page, slot.text)
                        isFirst: slot.index === 0
                        isLast: slot.index === list.count - 1
                        isSelected: slot.selected
                        isSelecting: entries.selecting
                        isDecorator: slot.lifted
                        selectedAction: function () { entries.toggleSelected(slot.text) }
                        openAction: function () { page.handleAddOrEdit(slot.text) }
                        holdAction: function () {
                            // Where the pointer and the row stand before the
                            // row is lifted: lifted first, it jumped by the
                            // last grab's offset and the rows stood aside for it.
                            list.grabY = tracker.point.scenePosition.y
                            list.dragCentre = slot.y + row.height / 2
                            list.dragHeight = slot.height
                            list.dragFrom = slot.index
                        }
                    }
                }
            }
        }
        // Follows the pointer over the rows without taking it from them (a
        // passive grab), so a lifted row can follow it.
        Item {
            anchors.fill: list
            PointHandler { id: tracker }
        }
    }
}
