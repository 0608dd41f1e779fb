import QtQuick
import Pelko
import QtQuick.Controls.Basic

// The frame of every dialog: title, a scrolling content box sized from the
// view, and a row of actions.
Rectangle {
    id: root
    property string title: ""
    default property alias content: contentColumn.data
    // The buttons of the action row.
    property alias actions: actionRow.data
    property real leftInset: 24
    property real rightInset: 24
    property real topInset: 16
    property real bottomInset: 0
    // The view size; the window's by default.
    property real viewWidth: Window.window ? Window.window.width : 760
    property real viewHeight: Window.window ? Window.window.height : 760
    signal done(var result)

    readonly property var box: UiGeometry.dialogContentBox(viewWidth, viewHeight)
    Accessible.role: Accessible.Dialog
    Accessible.name: title
    Accessible.ignored: !visible
    radius: 28
    color: Theme.scheme.surfaceContainerHigh
    implicitWidth: box.width + leftInset + rightInset
    implicitHeight: layout.implicitHeight

    Column {
        id: layout
        width: parent.width
        topPadding: 24
        bottomPadding: 24
        Text {
            x: 24
            width: parent.width - 48
            text: root.title
            textFormat: Text.PlainText
            font: Theme.headlineSmall
            color: Theme.scheme.onSurface
            wrapMode: Text.Wrap
        }
        Flickable {
            id: scroller
            objectName: "dialogContent"
            x: root.leftInset
            y: 0
            width: root.box.width
            height: Math.min(contentHeight, root.box.maxHeight) + root.topInset + root.bottomInset
            topMargin: root.topInset
            bottomMargin: root.bottomInset
            contentWidth: width
            contentHeight: contentColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: contentColumn
                width: scroller.width
                // The arrows walk a dialog's options as Tab does, and stop at
                // the first and the last.
                Keys.onUpPressed: (event) => { event.accepted = root._step(false) }
                Keys.onDownPressed: (event) => { event.accepted = root._step(true) }
            }
            ScrollBar.vertical: ScrollBar { width: 6 }
            function ensureVisible(item) {
                const p = item.mapToItem(contentColumn, 0, 0)
                if (p.y < contentY) contentY = p.y
                else if (p.y + item.height > contentY + height) contentY = p.y + item.height - height
            }
        }
        Row {
            id: actionRow
            anchors.right: parent.right
            anchors.rightMargin: 24
            topPadding: 8
            spacing: 8
        }
    }
    function scrollIntoView(item) { scroller.ensureVisible(item) }
    function _inContent(item): bool {
        for (let p = item; p; p = p.parent) if (p === contentColumn) return true
        return false
    }
    function _step(forward: bool): bool {
        const from = root.Window.activeFocusItem
        if (!from || !root._inContent(from)) return false
        const next = from.nextItemInFocusChain(forward)
        // The chain wraps round at its ends; the options do not.
        const fromY = from.mapToItem(contentColumn, 0, 0).y
        const ahead = next && (forward ? next.mapToItem(contentColumn, 0, 0).y > fromY
                                       : next.mapToItem(contentColumn, 0, 0).y < fromY)
        if (next && next !== from && ahead && root._inContent(next)) {
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
            scroller.ensureVisible(next)
        }
        return true
    }
}
