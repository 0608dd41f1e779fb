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
    // What the content may take: the box, and no more than the window leaves
    // beside the title, the actions and 20 above and below, so a dialog never
    // grows past the window (large text on a small screen) and its content
    // scrolls instead.
    readonly property real contentRoom: Math.max(48, Math.min(box.maxHeight,
        viewHeight - 40 - layout.topPadding - layout.bottomPadding - titleText.height - actionRow.height
        - topInset - bottomInset))
    Accessible.role: Accessible.Dialog
    Accessible.name: title
    Accessible.ignored: !visible
    radius: UiGeometry.cornerRadius(28, Screen.devicePixelRatio)
    color: Theme.scheme.surfaceContainerHigh
    implicitWidth: box.width + leftInset + rightInset
    implicitHeight: layout.implicitHeight

    Column {
        id: layout
        width: parent.width
        topPadding: 24
        bottomPadding: 24
        Text {
            id: titleText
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
            height: Math.min(contentHeight, root.contentRoom) + root.topInset + root.bottomInset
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
            // Choices below the box are not hidden: the thumb stays on screen
            // while the content scrolls.
            ScrollBar.vertical: CommonScrollBar {
                thumbVisibility: scroller.contentHeight > scroller.height - root.topInset - root.bottomInset
            }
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
    // The choice that takes the keyboard shows, however it got there (Tab,
    // the arrows, opening on the current choice).
    Window.onActiveFocusItemChanged: {
        const item = root.Window.activeFocusItem
        if (item && root._inContent(item) && item !== contentColumn) scroller.ensureVisible(item)
    }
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
