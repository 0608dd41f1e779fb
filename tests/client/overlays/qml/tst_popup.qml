import QtQuick
import QtTest
import Pelko

Item {
    id: root
    width: 760; height: 760

    property var log: []
    function note(what) { log = log.concat([what]) }

    Component {
        id: menu
        CommonPopupMenu {
            items: [
                { label: "Edit", icon: "edit", onPressed: function () { root.note("edit") } },
                { label: "More", subItems: [
                    { label: "Override", onPressed: function () { root.note("override") } },
                    { label: "Deeper", subItems: [ { label: "Leaf", onPressed: function () { root.note("leaf") } } ] } ] },
                { label: "Nothing" },
                { label: "Delete", danger: true, onPressed: function () { root.note("delete") } }
            ]
        }
    }
    Component {
        id: target
        IconButton { objectName: "menuButton"; property var openAction; iconName: "more_vert"; onClicked: openAction() }
    }

    CommonPopupBox { id: box; x: 400; y: 300; targetBuilder: target; popup: menu }
    Component { id: boxComponent; CommonPopupBox { x: 100; y: 100; targetBuilder: target; popup: menu } }

    TestCase {
        name: "Popups"
        when: windowShown
        function init() {
            root.log = []
            box.x = 400; box.y = 300
        }
        function cleanup() {
            if (box.route) box.route.close()
            tryVerify(function () { return findChild(box.Window.window.contentItem, "popupRoute") === null }, 2000)
            box.Window.window.width = 760
            box.Window.window.height = 760
        }
        function openMenu() {
            mouseClick(findChild(box, "menuButton"))
            verify(box.isOpen)
            tryCompare(box.route, "t", 1)
            return box.route
        }
        function holder(route) { return findChild(route, "popupHolder") }

        function test_placementAroundTheTarget_data() {
            return [
                { tag: "free", bx: 400, by: 300 },
                { tag: "near the left edge", bx: 10, by: 300 },
                { tag: "near the top edge", bx: 400, by: 0 },
                { tag: "near the right edge", bx: 720, by: 300 },
                { tag: "near the bottom edge", bx: 400, by: 720 }
            ]
        }
        function test_placementAroundTheTarget(data) {
            box.x = data.bx; box.y = data.by
            const route = openMenu()
            const h = holder(route)
            const w = h.width, ht = h.height
            const ex = Math.max(0, Math.min(data.bx + 48 - w, 760 - 16 - w))
            const ey = Math.max(0, Math.min(data.by - 8, 760 - 16 - ht))
            compare(h.x, ex)
            compare(h.y, ey)
            verify(h.x >= 0 && h.x + w <= 744)
            verify(h.y >= 0 && h.y + ht <= 744)
        }

        function test_resizeMovesThePopupWithItsTarget() {
            box.x = Qt.binding(function () { return root.width - 60 })
            const route = openMenu()
            const h = holder(route)
            const before = h.x
            box.Window.window.width = 700
            tryCompare(h, "x", before - 60)
            box.x = 400
        }

        function test_entryStates() {
            const route = openMenu()
            const disabled = findChild(route, "popupEntry_2")
            verify(!disabled.enabled)
            mouseClick(disabled)
            verify(box.isOpen)
            const danger = findChild(route, "popupEntry_3")
            compare(danger.background.color, Theme.scheme.error)
            compare(findChild(danger, "popupEntryLabel").color, Theme.scheme.onError)
            // The last entry has no divider after it.
            const dividers = []
            for (let i = 0; i < 4; ++i) dividers.push(findChild(findChild(route, "popupEntry_" + i).parent, "popupDivider").visible)
            compare(dividers, [true, true, true, false])
        }

        function test_plainEntryClosesThenRuns() {
            const route = openMenu()
            mouseClick(findChild(route, "popupEntry_0"))
            verify(!box.isOpen)
            compare(root.log, ["edit"])
        }

        function test_subMenuSlidesInAndBack() {
            const route = openMenu()
            mouseClick(findChild(route, "popupEntry_1"))
            verify(box.isOpen)
            const slide = findChild(route, "popupSlide")
            tryCompare(slide, "t", 1)
            compare(findChild(route, "popupSubTitle").text, "More")
            const sub = findChild(route, "popupSubMenu")
            mouseClick(findChild(sub, "popupEntry_0"))
            verify(!box.isOpen)
            compare(root.log, ["override"])
        }

        function test_subMenuBackSlidesBackKeepingItsEntries() {
            const route = openMenu()
            mouseClick(findChild(route, "popupEntry_1"))
            const slide = findChild(route, "popupSlide")
            tryCompare(slide, "t", 1)
            mouseClick(findChild(route, "popupSubBack"))
            tryCompare(slide, "t", 0)
            compare(findChild(route, "popupSubTitle").text, "More")
            verify(box.isOpen)
        }

        // The popup goes with its box (when the box's page or row goes); it
        // used to stay on screen.
        function test_popupGoesWithItsBox() {
            const other = createTemporaryObject(boxComponent, root)
            mouseClick(findChild(other, "menuButton"))
            tryCompare(other.route, "t", 1)
            const layer = other.Window.window.contentItem
            verify(findChild(layer, "popupRoute") !== null)
            other.destroy()
            tryVerify(function () { return findChild(layer, "popupRoute") === null })
        }

        // Each divider shows between its entry and the next (the next entry
        // used to paint over it).
        function test_dividersShow() {
            const route = openMenu()
            const h = holder(route)
            const image = grabImage(h)
            for (let i = 0; i < 3; ++i) {
                const entry = findChild(route, "popupEntry_" + i)
                const p = entry.mapToItem(h, 100, entry.height)
                verify(Qt.colorEqual(image.pixel(p.x, p.y), Theme.scheme.outlineVariant), "divider " + i)
            }
        }

        // The menu floats at elevation 12 with a shadow around the card.
        function test_menuCastsAShadow() {
            const route = openMenu()
            const shadow = findChild(route, "popupShadow")
            compare(shadow.elevation, 12)
            verify(shadow.margin > 12)
            const card = findChild(route, "popupCard")
            compare(shadow.width, card.width + 2 * shadow.margin)
        }

        // From the keyboard: Enter on the target opens the menu with the first
        // entry focused, Down moves on, Escape closes and gives the target
        // the keyboard back.
        function test_keyboard() {
            const button = findChild(box, "menuButton")
            button.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            verify(box.isOpen)
            const route = box.route
            tryVerify(() => findChild(route, "popupEntry_0").activeFocus)
            keyClick(Qt.Key_Down)
            verify(findChild(route, "popupEntry_1").activeFocus)
            keyClick(Qt.Key_Escape)
            verify(!box.isOpen)
            verify(button.activeFocus)
            // Enter on an entry runs it.
            keyClick(Qt.Key_Return)
            tryVerify(() => box.route !== null && findChild(box.route, "popupEntry_0").activeFocus)
            keyClick(Qt.Key_Return)
            verify(!box.isOpen)
            compare(root.log, ["edit"])
        }

        // The keyboard follows into a sub-menu and back out to the entry that
        // opened it.
        function test_keyboardInSubMenus() {
            const button = findChild(box, "menuButton")
            button.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            const route = box.route
            tryVerify(() => findChild(route, "popupEntry_0").activeFocus)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)  // "More"
            const back = findChild(route, "popupSubBack")
            verify(back.activeFocus)
            keyClick(Qt.Key_Down)
            verify(findChild(findChild(route, "popupSubMenu"), "popupEntry_0").activeFocus)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Return)  // back
            verify(findChild(route, "popupEntry_1").activeFocus)
            keyClick(Qt.Key_Escape)
            verify(!box.isOpen)
        }

        function test_tapOutsideCloses() {
            openMenu()
            mouseClick(root, 5, 5)
            verify(!box.isOpen)
            compare(root.log, [])
        }

        function test_enterOvershootsThenSettles() {
            // ease-out-back overshoots 1 before settling.
            verify(OverlayMath.curve(Curves.easeOutBack, 0.6) > 1)
            const route = openMenu()
            compare(route.a, 1)
            compare(holder(route).scale, 1)
            compare(holder(route).opacity, 1)
        }
    }
}
