import QtQuick
import Pelko
import QtQuick.Controls.Basic

// The client's scroll behaviour for one scrollable: vertical scrollables on
// desktop systems get the client's scrollbar unless `hiddenBar` is set (for
// places that draw their own). Every pointer kind drags.
QtObject {
    id: root
    property Flickable target: null
    property bool hiddenBar: false
    readonly property bool vertical: !target ? false : _isVertical(target)
    // A list says its orientation; any other flickable its flick direction.
    function _isVertical(scrollable): bool {
        if (scrollable.orientation !== undefined) return scrollable.orientation === ListView.Vertical
        return scrollable.flickableDirection !== Flickable.HorizontalFlick
    }
    readonly property bool showsBar: !hiddenBar && OverlayMath.showsScrollbar(vertical, Qt.platform.os)
    property Item bar: null

    readonly property Component _barComponent: Component { CommonScrollBar {} }
    function _apply() {
        if (bar) { bar.destroy(); bar = null }
        if (!target) return
        target.interactive = true
        if (!showsBar) return
        bar = _barComponent.createObject(target, { objectName: "commonScrollBar" })
        target.ScrollBar.vertical = bar
    }
    onTargetChanged: _apply()
    onShowsBarChanged: _apply()
    Component.onCompleted: _apply()
}
