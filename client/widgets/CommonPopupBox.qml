pragma ComponentBehavior: Bound
import QtQuick
import Pelko

// Pairs a target (normally an icon button) with a popup that opens next to it,
// stays inside the window and follows the target when the layout changes.
// The target component gets `openAction` (a function taking an optional
// {x, y} shift); the popup component gets `closePopup`.
Item {
    id: box
    property Component targetBuilder
    property Component popup
    property bool isOpen: false
    property point anchor: Qt.point(0, 0)
    property point extraShift: Qt.point(0, 0)
    // The open route, while there is one.
    property Item route: null
    // The last route opened, also while it plays its closing animation.
    property Item _lastRoute: null

    implicitWidth: target.implicitWidth
    implicitHeight: target.implicitHeight

    Loader {
        id: target
        sourceComponent: box.targetBuilder
        onLoaded: if (item.hasOwnProperty("openAction")) item.openAction = function (offset) { box.open(offset) }
    }

    // `items`, when given, are the popup's entries: set before the keyboard
    // goes in, since the first entry takes it.
    function open(offset, items) {
        extraShift = offset ? Qt.point(offset.x || 0, offset.y || 0) : Qt.point(0, 0)
        updateAnchor()
        // Whatever had the keyboard in the box (the target, or a button
        // placed in the box) gets it back when the popup closes.
        const focused = box.Window.activeFocusItem
        const opener = focused && box._holds(focused) ? focused : (target.item as Item)
        const fromKeyboard = opener !== null && opener.activeFocus && (opener["visualFocus"] ?? false)
        isOpen = true
        route = routeComponent.createObject(_layer(), { opener: opener, fromKeyboard: fromKeyboard })
        _lastRoute = route
        const content = box.popup.createObject(route.slot)
        if (content.hasOwnProperty("closePopup")) content.closePopup = function () { route.close() }
        if (items !== undefined && content.hasOwnProperty("items")) content.items = items
        route.content = content
        // The keyboard goes into the menu (Escape closes it); the first
        // entry shows it has the keyboard only when the menu was opened from
        // the keyboard.
        route.forceActiveFocus()
        if (typeof content.focusFirst === "function") content.focusFirst(fromKeyboard)
    }
    function _holds(item: Item): bool {
        for (let p = item; p; p = p.parent) if (p === box) return true
        return false
    }
    // The popup never outlives its box: when the box goes (its page is
    // popped, its row removed), so does the popup, at once.
    Component.onDestruction: {
        if (_lastRoute) {
            _lastRoute.visible = false
            _lastRoute.destroy()
        }
    }

    // The window's content item: above every page, and shown (the controls'
    // overlay layer only shows while one of its own popups is open).
    function _layer() { return box.Window.window ? box.Window.window.contentItem : null }
    function updateAnchor() {
        const layer = _layer()
        if (!layer || box.width <= 0 && box.height <= 0 && !box.visible) return
        const p = box.mapToItem(layer, 0, 0)
        const next = Qt.point(p.x + extraShift.x, p.y + extraShift.y)
        if (next.x !== anchor.x || next.y !== anchor.y) anchor = next
    }

    // The target moves with the layout; the open popup follows after the frame.
    Connections {
        target: box.Window.window
        enabled: box.isOpen
        function onAfterAnimating() { box.updateAnchor() }
        function onWidthChanged() { box.Window.window.requestUpdate() }
        function onHeightChanged() { box.Window.window.requestUpdate() }
    }

    Component {
        id: routeComponent
        Item {
            id: route
            objectName: "popupRoute"
            anchors.fill: parent
            z: 10000
            // The window's content item sits outside every direction scope:
            // the menu takes the direction of the place it opened from.
            LayoutMirroring.enabled: box.LayoutMirroring.enabled
            LayoutMirroring.childrenInherit: true
            property Item content: null
            property Item opener: null
            property bool fromKeyboard: false
            property alias slot: holder
            // Linear value over 250 ms each way.
            property real t: 0
            property bool closing: false
            readonly property real a: OverlayMath.curve(Curves.easeOutBack, t)
            readonly property point position: content
                ? OverlayMath.popupPosition(box.anchor.x, box.anchor.y, content.implicitWidth, content.implicitHeight,
                                            width, height)
                : Qt.point(0, 0)

            function close() {
                if (closing) return
                closing = true
                box.isOpen = false
                box.route = null
                enter.stop()
                leave.restart()
                if (route.opener)
                    route.opener.forceActiveFocus(route.fromKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
            }

            Component.onCompleted: enter.start()
            NumberAnimation { id: enter; target: route; property: "t"; to: 1; duration: 250 }
            NumberAnimation { id: leave; target: route; property: "t"; to: 0; duration: 250 * route.t
                onFinished: route.destroy() }

            MouseArea {
                objectName: "popupBarrier"
                anchors.fill: parent
                onPressed: route.close()
            }
            Item {
                id: holder
                objectName: "popupHolder"
                x: route.position.x
                y: route.position.y - 0.02 * height * (1 - route.a)
                width: route.content ? route.content.implicitWidth : 0
                height: route.content ? route.content.implicitHeight : 0
                opacity: Math.max(0, Math.min(1, route.a))
                scale: route.a
                transformOrigin: Item.TopRight
                MouseArea { anchors.fill: parent }
            }
            Keys.onEscapePressed: close()
        }
    }
}
