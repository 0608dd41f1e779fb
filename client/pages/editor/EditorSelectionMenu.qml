pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// The right-click menu of the editor's text: copy, paste, cut and select all
// as they apply, text buttons in a bar above the pointer (below it when there
// is no room above). It follows every change of the text and the selection,
// and goes away once the selection is empty or nothing applies. Its buttons
// take no focus, so the text keeps the keyboard.
Rectangle {
    id: menu
    required property CodeView view
    objectName: "editorSelectionMenu"
    visible: false
    z: 10
    width: entries.implicitWidth + 8
    height: entries.implicitHeight + 8
    radius: 8
    color: Theme.scheme.surfaceContainerHigh
    border.width: 1
    border.color: Theme.scheme.outlineVariant

    // What applies now, in the menu's order.
    readonly property var entries: {
        const selected = menu.view.selectionStart !== menu.view.selectionEnd
        const editable = !menu.view.readOnly
        const list = []
        if (selected) list.push({ name: "copy", label: L10n.copy })
        if (editable) list.push({ name: "paste", label: L10n.paste })
        if (selected && editable) list.push({ name: "cut", label: L10n.cut })
        if (selected && !menu.view.allSelected) list.push({ name: "selectAll", label: L10n.selectAll })
        return list
    }
    // At a point of the parent: shown only when some entry applies.
    function show(px: real, py: real) {
        if (menu.entries.length === 0) {
            menu.visible = false
            return
        }
        menu.visible = true
        const w = menu.width
        menu.x = Math.max(0, Math.min(px - w / 2, menu.parent.width - w))
        menu.y = py - menu.height - 8 >= 0 ? py - menu.height - 8 : py + 8
    }
    function hide() { menu.visible = false }
    function follow() {
        if (menu.view.selectionStart === menu.view.selectionEnd) return menu.hide()
        if (menu.entries.length === 0) menu.hide()
    }
    function run(name: string) {
        if (name === "copy") menu.view.copy()
        else if (name === "paste") menu.view.paste()
        else if (name === "cut") menu.view.cut()
        else if (name === "selectAll") menu.view.selectAll()
        menu.hide()
    }

    Connections {
        target: menu.view
        enabled: menu.visible
        function onSelectionChanged() { menu.follow() }
        function onEdited() { menu.follow() }
    }
    Row {
        id: entries
        x: 4
        y: 4
        Repeater {
            model: menu.visible ? menu.entries : []
            TextButton {
                required property var modelData
                objectName: "editorMenu_" + modelData.name
                text: modelData.label
                focusPolicy: Qt.NoFocus
                contentColor: Theme.scheme.onSurface
                onClicked: menu.run(modelData.name)
            }
        }
    }
}
