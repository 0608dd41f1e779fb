import QtQuick
import Pelko
import QtQuick.Controls.Basic

// Pushes pages and hands each opener the value its page was popped with
// (undefined when it was left without one). A page may guard leaving with a
// `tryPop()` that answers false.
StackView {
    id: root
    property var _callbacks: []

    function open(component, props, callback) {
        const item = root.push(component, props || {})
        _callbacks.push({ item: item, callback: callback })
        return item
    }
    function popWith(result) {
        if (_callbacks.length === 0) return
        const top = _callbacks.pop()
        root.pop()
        if (top.callback) top.callback(result)
    }
    function back() {
        const top = currentItem
        if (top && typeof top.tryPop === "function" && !top.tryPop()) return false
        popWith(undefined)
        return true
    }
}
