import QtQuick
import QtTest
import Pelko

Item {
    id: root
    width: 760; height: 760

    property var closedWith: "unset"

    Navigator {
        id: nav
        anchors.fill: parent
        initialItem: Rectangle {
            objectName: "sourcePage"
            color: "white"
            Flickable {
                id: list
                anchors.fill: parent
                contentHeight: 2000
                OpenContainer {
                    id: container
                    objectName: "row"
                    y: 200
                    width: 760
                    navigator: nav
                    closedAction: function (value) { root.closedWith = value }
                    closedBuilder: Rectangle {
                        property var openAction
                        implicitWidth: 760; implicitHeight: 56
                        color: "lightgreen"
                    }
                    openBuilder: Rectangle {
                        objectName: "openedPage"
                        property var closeContainer
                        color: "navy"
                    }
                }
            }
        }
    }

    TestCase {
        name: "OpenContainer"
        when: windowShown
        function init() { root.closedWith = "unset"; list.contentY = 0 }
        function cleanup() {
            if (container.route) container.route.close(undefined)
            tryCompare(nav, "depth", 1)
            tryCompare(container, "_hidden", false)
        }

        // Opens and holds the transition, so each frame is set by hand.
        function openHeld() {
            container.openContainer()
            const route = container.route
            route.animation.stop()
            return route
        }
        function layers(route) {
            return { closed: findChild(route, "containerClosedCopy"), page: findChild(route, "containerPage"),
                     surface: findChild(route, "containerSurface") }
        }

        function test_openingFrames_data() {
            // Shares of the 300 ms run; the row's content is never faded.
            return [ { tag: "10 %", value: 0.1, page: 0.0 },
                     { tag: "30 %", value: 0.3, page: 0.5 },
                     { tag: "50 %", value: 0.5, page: 1.0 } ]
        }
        function test_openingFrames(data) {
            const route = openHeld()
            const l = layers(route)
            route.transition.value = data.value
            fuzzyCompare(l.page.opacity, data.page, 1e-6)
            compare(l.closed.opacity, 1)
            // The container grows from the row to the whole navigator.
            verify(l.surface.y < 200 && l.surface.y > 0)
            verify(l.surface.height > 56 && l.surface.height < 760)
            compare(findChild(container, "containerClosed").opacity, 0)
        }

        function test_closingFramesUseFlippedTweens_data() {
            return [ { tag: "10 % in", value: 0.9, page: 1.0 },
                     { tag: "30 % in", value: 0.7, page: 0.5 },
                     { tag: "50 % in", value: 0.5, page: 0.0 } ]
        }
        function test_closingFramesUseFlippedTweens(data) {
            const route = openHeld()
            route.transition.value = 1
            compare(route.transition.status, ContainerTransition.Completed)
            route.close("x")
            route.animation.stop()
            route.transition.value = data.value
            fuzzyCompare(layers(route).page.opacity, data.page, 1e-6)
        }

        function test_turnedAroundKeepsThePicture() {
            const route = openHeld()
            route.transition.value = 0.35
            const before = layers(route).page.opacity
            const y = layers(route).surface.y
            route.close(undefined)
            route.animation.stop()
            compare(layers(route).page.opacity, before)
            compare(layers(route).surface.y, y)
        }

        function test_fullRunHandsTheValueBack() {
            container.openContainer()
            const route = container.route
            tryCompare(route.transition, "status", ContainerTransition.Completed)
            compare(findChild(route, "containerSurface").height, 760)
            // The row stays laid out, invisible.
            compare(container.height, 56)
            compare(findChild(container, "containerClosed").opacity, 0)
            findChild(route, "openedPage").closeContainer("picked")
            compare(root.closedWith, "picked")
            tryCompare(nav, "depth", 1)
            compare(findChild(container, "containerClosed").opacity, 1)
        }

        function test_backClosesWithNothing() {
            container.openContainer()
            tryCompare(container.route.transition, "status", ContainerTransition.Completed)
            verify(!nav.back())
            compare(root.closedWith, undefined)
            tryCompare(nav, "depth", 1)
        }

        function test_scrolledListShrinksToTheRowsNewPlace() {
            const route = openHeld()
            route.transition.value = 1
            list.contentY = 100
            route.close(undefined)
            route.animation.stop()
            tryCompare(route, "beginRect", Qt.rect(0, 100, 760, 56))
        }

        function test_removedRouteLeavesTheRowVisible() {
            const route = openHeld()
            route.transition.value = 1
            nav.popWith(undefined)
            tryCompare(findChild(container, "containerClosed"), "opacity", 1)
        }
    }
}
