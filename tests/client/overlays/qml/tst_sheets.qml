import QtQuick
import QtTest
import Pelko

Item {
    id: root
    width: 1000; height: 800

    Rectangle { id: backdrop; anchors.fill: parent; color: "steelblue" }
    Navigator { id: nav; anchors.fill: parent; initialItem: Item {} }
    DialogHost { id: dialogs }
    SheetHost { id: host; navigator: nav; backdrop: backdrop }

    Component {
        id: plain
        AdaptiveSheetScaffold {
            title: "Settings"
            Rectangle { objectName: "bodyContent"; implicitHeight: 120; width: parent ? parent.width : 0; color: "orange" }
        }
    }
    Component {
        id: withAction
        AdaptiveSheetScaffold {
            id: scaffold
            title: "Providers"
            actions: [ IconButton { objectName: "saveAction"; iconName: "save"; onClicked: scaffold.done("saved") } ]
            Item { implicitHeight: 80 }
        }
    }
    Component {
        id: guarded
        AdaptiveSheetScaffold {
            id: guard
            property int asked: 0
            title: "Guarded"
            closeAction: function () { guard.asked += 1 }
            Item { implicitHeight: 80 }
        }
    }
    Component { id: coveringPage; Rectangle { color: "green" } }
    Component {
        id: narrow
        Rectangle { property string sheetType; signal done(var result); implicitWidth: 200; color: "pink" }
    }

    TestCase {
        name: "Sheets"
        when: windowShown
        property var result: "unset"
        property int calls: 0
        function record(r) { result = r; calls += 1 }
        function init() {
            root.width = 1000; root.height = 800
            result = "unset"; calls = 0
        }
        function cleanup() {
            if (host.lastSheet) host.lastSheet.close(undefined)
            tryCompare(host, "openCount", 0)
            while (nav.depth > 1) nav.popWith(undefined)
        }
        function settle(route) { tryCompare(route, "t", 1) }

        function test_wideLayoutOpensSideSheetAtRightEdge() {
            const content = host.showSheet(plain, record)
            compare(content.sheetType, "sideSheet")
            const route = host.lastSheet
            settle(route)
            const sheet = findChild(route, "sideSheet")
            compare(sheet.width, 360)
            compare(sheet.height, 800)
            compare(sheet.x + sheet.width, 1000)
            // A scaffold without actions: a close button, no back button.
            verify(findChild(content, "sheetClose").visible)
            verify(!findChild(content, "sheetBack").visible)
            fuzzyCompare(findChild(route, "sideSheetBarrier").opacity, 138 / 255, 0.001)
        }

        function test_sheetFollowsTheRightEdgeAfterResize() {
            host.showSheet(plain, record)
            const route = host.lastSheet
            settle(route)
            root.width = 800
            const sheet = findChild(route, "sideSheet")
            tryCompare(sheet, "x", 800 - 360)
            compare(sheet.height, 800)
        }

        function test_contentNarrowerThanLimitKeepsItsWidth() {
            host.showModalSideSheet(narrow, record, { blur: false })
            const route = host.lastSheet
            settle(route)
            compare(findChild(route, "sideSheet").width, 200)
            compare(findChild(route, "sideSheet").x, 800)
        }

        function test_barrierTapDismissesWithNothing() {
            host.showSheet(plain, record)
            settle(host.lastSheet)
            mouseClick(root, 100, 400)
            tryCompare(this, "calls", 1)
            compare(result, undefined)
        }

        // A sheet that guards its closing is asked by close and by a tap beside it.
        function test_guardedSheetIsAskedInsteadOfClosing() {
            const content = host.showSheet(guarded, record)
            const route = host.lastSheet
            settle(route)
            mouseClick(findChild(route, "sheetClose"))
            mouseClick(findChild(route, "sideSheetBarrier"), 50, 50)
            compare(content.asked, 2)
            compare(host.openCount, 1)
            content.done("left")
            tryCompare(this, "calls", 1)
            compare(result, "left")
        }

        // A page pushed while a sheet is open shows over it; the sheet comes back after.
        function test_pagePushedFromASheetCoversIt() {
            host.showSheet(plain, record)
            const route = host.lastSheet
            settle(route)
            nav.open(coveringPage, {}, null)
            verify(!route.visible)
            nav.popWith(undefined)
            verify(route.visible)
            compare(host.openCount, 1)
        }

        function test_actionsShowBackAndCloseWithTheirValue() {
            const content = host.showSheet(withAction, record)
            settle(host.lastSheet)
            verify(findChild(content, "sheetBack").visible)
            verify(!findChild(content, "sheetClose").visible)
            mouseClick(findChild(content, "saveAction"))
            tryCompare(this, "calls", 1)
            compare(result, "saved")
        }

        function test_sideSheetEnterAndExitTimes() {
            host.showSheet(plain, record)
            const route = host.lastSheet
            const started = Date.now()
            settle(route)
            verify(Date.now() - started >= 250, "enter runs about 300 ms")
            compare(route.enterDuration, 300)
            compare(route.exitDuration, 200)
            // Decelerating: well past half way at a quarter of the run.
            verify(OverlayMath.curve(Curves.decelerate, 0.25) > 0.5)
        }

        function test_blurFollowsTheOption_data() {
            return [ { tag: "extend blurs by default", props: {}, blurred: true },
                     { tag: "extend without blur only dims", props: { blur: false }, blurred: false } ]
        }
        function test_blurFollowsTheOption(data) {
            host.showExtend(plain, record, data.props)
            const route = host.lastSheet
            settle(route)
            compare(findChild(route, "sideSheetBlur").parent.visible, data.blurred)
        }

        function test_narrowLayoutOpensBottomSheet() {
            root.width = 500
            const content = host.showSheet(plain, record, { isScrollControlled: false })
            compare(content.sheetType, "bottomSheet")
            const route = host.lastSheet
            settle(route)
            const sheet = findChild(route, "bottomSheet")
            compare(sheet.y + sheet.height, 800)
            verify(findChild(content, "sheetHandle").visible)
            verify(!findChild(content, "sheetClose").visible)
            verify(!findChild(content, "sheetBack").visible)
            // No actions: the title is centred.
            const title = findChild(content, "sheetTitle")
            fuzzyCompare(title.x + title.width / 2, content.width / 2 - 8, 1)
        }

        function test_bottomSheetHeightLimit_data() {
            return [ { tag: "at most 9/16 of the view", controlled: false, height: 800 * 9 / 16 },
                     { tag: "scroll-controlled may take the whole view", controlled: true, height: 800 } ]
        }
        function test_bottomSheetHeightLimit(data) {
            root.width = 500
            host.showSheet(tall, record, { isScrollControlled: data.controlled })
            settle(host.lastSheet)
            compare(findChild(host.lastSheet, "bottomSheet").height, data.height)
        }
        Component {
            id: tall
            AdaptiveSheetScaffold { title: "Tall"; Item { implicitHeight: 2000 } }
        }

        function test_extendForcedFullPageInEveryLayout() {
            const page = host.showExtend(plain, record, { forceFullPage: true })
            compare(page.sheetType, "page")
            compare(nav.depth, 2)
            compare(host.openCount, 0)
            tryCompare(nav, "busy", false)
            mouseClick(findChild(page, "sheetBack"))
            tryCompare(this, "calls", 1)
            compare(nav.depth, 1)
        }

        function test_scrollControlChangesNothingOnSideSheet() {
            host.showSheet(tall, record, { isScrollControlled: true })
            settle(host.lastSheet)
            compare(findChild(host.lastSheet, "sideSheet").height, 800)
        }
    }
}
