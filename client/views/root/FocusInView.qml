import QtQuick

// Keeps the control with the keyboard in view: when the focus moves to a
// control that a scrolling page (or a list, or a dialog's body) holds partly
// or wholly out of sight, each scrolling area around it moves just enough to
// show it. Tab would otherwise walk on through rows below the fold, where
// neither the eye nor a screen reader (which hears only what shows) finds it.
Item {
    id: follow
    // Room left above and below the control once moved.
    readonly property real margin: 8

    Connections {
        target: follow.Window.window
        function onActiveFocusItemChanged() { follow.reveal(follow.Window.activeFocusItem) }
    }

    function reveal(item: Item) {
        for (let p = item ? item.parent : null; p; p = p.parent) {
            const flick = p as Flickable
            if (flick !== null && flick.contentHeight > flick.height
                    && flick.flickableDirection !== Flickable.HorizontalFlick)
                follow.show(item, flick)
        }
    }
    function show(item: Item, flick: Flickable) {
        const r = item.mapToItem(flick.contentItem, 0, 0, item.width, item.height)
        // Taller than the area: its top shows.
        const bottom = Math.min(r.y + r.height, r.y + flick.height - 2 * follow.margin)
        const lowest = flick.originY + flick.contentHeight - flick.height
        if (r.y < flick.contentY)
            flick.contentY = Math.max(flick.originY, r.y - follow.margin)
        else if (bottom > flick.contentY + flick.height)
            flick.contentY = Math.min(lowest, bottom - flick.height + follow.margin)
    }
}
