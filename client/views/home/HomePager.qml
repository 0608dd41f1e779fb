pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Pelko
import Pelko.App

// The pages side by side, one filling the view. It moves to the current
// page: sliding for 300 ms in the narrow layout when the setting asks for it,
// at once otherwise and whenever the number of pages changed. A page that
// is not kept is dropped when it leaves the view and built afresh when it
// returns.
Item {
    id: pager
    objectName: "homePager"
    required property SidebarState sidebar
    required property AppState appState
    required property HomeServices home
    clip: true

    // The page in view; it stays put while the current page is none of them.
    property int shownIndex: Math.max(0, sidebar.pageIndex)
    property int _count: sidebar.count
    property bool _jump: true
    Connections {
        target: pager.sidebar
        function onPageIndexChanged() {
            if (pager.sidebar.pageIndex < 0) return
            pager._jump = !(pager.sidebar.animateToPage && pager.sidebar.isMobile)
            const left = pages.itemAt(pager.shownIndex)
            pager.shownIndex = pager.sidebar.pageIndex
            pager._followKeyboard(left)
        }
    }

    // A page left with the keyboard inside (its own button opened another
    // page, as Buy / Renew opens the store) would keep it hidden, on no
    // control: the page now shown takes it, with its ring when it came from
    // the keyboard.
    function _followKeyboard(left: Item) {
        const now = pager.Window.activeFocusItem
        if (!left || !now) return
        let inside = false
        for (let p = now; p && !inside; p = p.parent) inside = p === left
        if (!inside) return
        const control = now as T.Control
        const byKeyboard = control !== null && control.visualFocus
        ViewContext.later(pager, () => {
            const shown = pages.itemAt(pager.shownIndex)
            if (shown && shown !== left) FocusTrap.focusFirstShowing(shown, byKeyboard)
        })
    }
    on_CountChanged: {
        _jump = true
        shownIndex = Math.max(0, Math.min(sidebar.pageIndex, sidebar.count - 1))
    }

    // The stack of the page in view (wide layouts), for the back action.
    function currentStack(): Navigator {
        const slot = pages.itemAt(pager.shownIndex) as HomePageSlot
        return slot ? slot.stack : null
    }

    Item {
        id: strip
        width: pager.width * Math.max(1, pages.count)
        height: pager.height
        x: -pager.shownIndex * pager.width
        Behavior on x {
            enabled: !pager._jump
            NumberAnimation { duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeOut }
        }
        onXChanged: if (x === -pager.shownIndex * pager.width) pager._jump = true
        Repeater {
            id: pages
            model: pager.sidebar
            delegate: HomePageSlot {
                required property int index
                x: index * pager.width
                width: pager.width
                height: pager.height
                inView: index === pager.shownIndex
                ownStack: !pager.sidebar.isMobile
                appState: pager.appState
                home: pager.home
            }
        }
    }
}
