import QtQuick
import Pelko
import QtQuick.Controls.Basic
import QtQuick.Templates as T

// Pushes pages and hands each opener the value its page was popped with
// (undefined when it was left without one). A page may guard leaving with a
// `tryPop()` that answers false.
StackView {
    id: root
    // Found by components that were given no navigator (ViewContext.navigatorFor).
    readonly property bool isNavigator: true
    // Pages of list rows grow out of their row (the narrow layout) instead of
    // sliding in as a full page.
    property bool containerTransitions: false
    property var _callbacks: []

    // `from` ({ item, byKeyboard }) is the control the page came from, for a
    // page that opens after the work its control started (the keyboard may
    // have moved on meanwhile): Escape brings it back there.
    property var _from: null
    function openFrom(from, component, props, callback) {
        root._from = from
        try {
            return root.open(component, props, callback)
        } finally {
            root._from = null
        }
    }
    function open(component, props, callback) {
        const from = root._from
        const before = from ? from.item : root.Window.activeFocusItem
        // Read before the push, which takes the focus away.
        const control = before as T.Control
        const byKeyboard = from ? from.byKeyboard === true : control !== null && control.visualFocus
        const item = root.push(component, props || {})
        _callbacks.push({ item: item, callback: callback, opener: before, byKeyboard: byKeyboard })
        // The page takes the keyboard on its first control, unless it put it
        // somewhere itself (the stack focuses the page only after the page's
        // own start, so this waits a turn too).
        if (item) ViewContext.later(item, function () { root._focusPage(item, byKeyboard) })
        return item
    }
    function _focusPage(page: Item, byKeyboard: bool) {
        if (root.currentItem !== page) return
        const focused = page.Window.activeFocusItem
        let inside = false
        for (let p = focused; p; p = p.parent) if (p === page) { inside = focused !== page; break }
        // The opener lost the keyboard to the push already: its ring was read before.
        if (!inside) FocusTrap.focusFirstShowing(page, byKeyboard)
    }
    // Escape goes back from a pushed page (a page may still say no).
    Keys.onEscapePressed: (event) => { event.accepted = root.depth > 1 && root.back() }
    function popWith(result) {
        if (depth <= 1) return
        const last = _callbacks.length > 0 ? _callbacks[_callbacks.length - 1] : null
        const top = last && last.item === currentItem ? _callbacks.pop() : null
        // The keyboard was on the page that goes: it goes back to the control
        // that opened the page (the stack itself would keep it, on no control).
        const focused = root.Window.activeFocusItem
        const held = root._within(focused, root)
        const fromKeyboard = held && (focused.visualFocus === true || (top !== null && top.byKeyboard))
        const leaving = currentItem
        // A control of the page below may hold the keyboard already (taken
        // while this page was still closing): the stack focuses the page it
        // uncovers, which would take the keyboard off that control.
        const uncovered = root.get(depth - 2)
        const onBelow = held && focused !== root && focused !== uncovered && !root._within(focused, leaving)
        const reason = held && focused.visualFocus === true ? Qt.TabFocusReason : Qt.OtherFocusReason
        root.pop()
        if (onBelow) {
            if (!focused.activeFocus) focused.forceActiveFocus(reason)
        } else if (held) {
            const opener = top ? top.opener : null
            // Where the stack put it (the page, or the control a page that is
            // a focus scope remembers) is no choice of the user's.
            const landed = root.Window.activeFocusItem
            ViewContext.later(root, function () {
                root._focusBack(opener, fromKeyboard, leaving, root.currentItem, landed)
            })
        }
        if (top && top.callback) top.callback(result)
    }
    // For a page that takes a while to go (one that shrinks back into its
    // row): the keyboard leaves it as it begins to go, so a key pressed
    // meanwhile reaches the page below, not the one on its way out.
    function leaving(page: Item) {
        if (depth <= 1 || page !== currentItem) return
        const focused = root.Window.activeFocusItem
        if (!root._within(focused, page)) return
        const last = _callbacks.length > 0 ? _callbacks[_callbacks.length - 1] : null
        const top = last && last.item === page ? last : null
        const fromKeyboard = focused.visualFocus === true || (top !== null && top.byKeyboard)
        root._focusBack(top ? top.opener : null, fromKeyboard, page, root.get(depth - 2), null)
    }
    function _within(item: Item, scope: Item): bool {
        for (let p = item; p; p = p.parent) if (p === scope) return true
        return false
    }
    function _focusBack(opener: Item, fromKeyboard: bool, leaving: Item, page: Item, landed: Item) {
        if (!page) return
        // Only while no control has it yet: the user (or a reader) may have
        // put it somewhere in the meantime.
        const now = root.Window.activeFocusItem
        if (now && now !== root && now !== page && now !== landed && !(leaving && root._within(now, leaving))) return
        // An opener outside the stack (a screen that lays its pages over
        // itself) takes it back too, once it shows again.
        const reason = fromKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason
        const reachable = opener && opener.visible && (root._within(opener, page) || !root._within(opener, root))
        if (reachable && opener.enabled) {
            opener.forceActiveFocus(reason)
            return
        }
        const first = FocusTrap.focusFirst(page, null)
        // An opener greyed out while the page's work ends (an order's "Pay
        // now" while its payment is wound up) takes the keyboard back once it
        // is enabled again, unless the user moved it meanwhile.
        if (!reachable) return
        const back = function () {
            if (!opener.enabled) return
            opener.enabledChanged.disconnect(back)
            if (root.Window.activeFocusItem === first) opener.forceActiveFocus(reason)
        }
        opener.enabledChanged.connect(back)
    }
    // A page guards leaving with its own tryPop(), when it has one.
    function _mayLeave(page): bool { return typeof page.tryPop !== "function" || page.tryPop() }
    function back() {
        const top = currentItem
        if (top && !_mayLeave(top)) return false
        popWith(undefined)
        return true
    }
}
