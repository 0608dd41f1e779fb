pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// Shows dialogs modally over a 38 % black barrier and hands each caller the
// value its dialog closed with; undefined when it was dismissed. Dialogs close
// themselves through their `done(result)` signal.
Item {
    id: host
    anchors.fill: parent
    z: 1000
    // Found by components that were given no host (ViewContext.dialogHostFor).
    readonly property bool isDialogHost: true
    property int openCount: 0
    property Item lastDialog: null
    // Popups live in the window's overlay, outside this item's layout
    // direction; their content takes the host's.
    readonly property bool mirrored: LayoutMirroring.enabled

    Component {
        id: popupComponent
        Popup {
            id: popup
            property var callback
            property var dialogItem
            property bool dismissibleBarrier: true
            property var result
            // Where the keyboard was before; it goes back there on close.
            property Item returnFocus: null
            parent: host
            // Centred, at whole units: at half a unit the software renderer
            // drew a text's underline only part of the way (the link
            // question's address stopped being underlined after "127.").
            x: Math.round((parent.width - implicitWidth) / 2)
            y: Math.round((parent.height - implicitHeight) / 2)
            modal: true
            // The keyboard goes into the dialog and stays there.
            focus: true
            padding: 0
            closePolicy: dismissibleBarrier ? Popup.CloseOnPressOutside | Popup.CloseOnEscape : Popup.NoAutoClose
            T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.38) }
            background: null
            // Tab walks the dialog's controls round.
            TabTrap { scope: popup.contentItem }
            contentItem: FocusScope {
                LayoutMirroring.enabled: host.mirrored
                LayoutMirroring.childrenInherit: true
                // Escape dismisses a dialog the barrier dismisses; no key
                // reaches the page behind.
                Keys.onEscapePressed: if (popup.dismissibleBarrier) popup.close()
                Keys.onPressed: (event) => { event.accepted = true }
                Keys.onReleased: (event) => { event.accepted = true }
            }
            enter: Transition { ParallelAnimation {
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 }
                NumberAnimation { property: "scale"; from: 0.8; to: 1; duration: 150
                    easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.decelerate } } }
            exit: Transition { NumberAnimation { property: "opacity"; to: 0; duration: 75 } }
            onClosed: {
                host.openCount -= 1
                const cb = callback
                const r = result
                callback = null
                if (returnFocus) returnFocus.forceActiveFocus()
                destroy()
                if (cb) cb(r)
            }
        }
    }

    // Opens `component` (a dialog with a `done(var)` signal) with `props`.
    function showCommonDialog(component, props, callback, dismissible) {
        const popup = popupComponent.createObject(host, {
            callback: callback, dismissibleBarrier: dismissible === undefined ? true : dismissible,
            returnFocus: host.Window.activeFocusItem })
        const item = component.createObject(popup.contentItem, props || {})
        popup.contentItem.implicitWidth = Qt.binding(() => item.implicitWidth)
        popup.contentItem.implicitHeight = Qt.binding(() => item.implicitHeight)
        popup.dialogItem = item
        host.lastDialog = item
        item.done.connect(function (value) { popup.result = value; popup.close() })
        host.openCount += 1
        popup.open()
        // Its first control shows it has the keyboard, however the dialog
        // was opened: a user who did not put it there looks for it.
        FocusTrap.focusFirstShowing(popup.contentItem, true)
        return item
    }
}
