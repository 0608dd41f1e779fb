pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Pelko

// A closed view (a list row) that opens into a full page: the container grows
// from the row's rectangle to the whole navigator while the page fades in over
// the row's content, and shrinks back into the row when the page is popped.
// The closed view gets `openAction`; the page gets `closeContainer(value)`.
// While the page is open the row keeps its place in the list, invisible.
Item {
    id: container
    property Component closedBuilder
    // Given to each closed view made, after it is made.
    property var closedProperties: ({})
    property Component openBuilder
    // Or the page by its file, made with these properties (a page with
    // required properties).
    property url openSource
    property var openProperties: ({})
    // Receives the page's result (undefined when left without one) at the pop.
    property var closedAction: null
    property var navigator: null
    readonly property int transitionDuration: 300
    // The open route, while there is one.
    property Item route: null
    property bool _hidden: false
    // False: the closed view stands in its place already (a row that lays
    // itself over the container), and the container draws its copy only in
    // the route; that row hides itself while `closedHidden`.
    property bool drawsClosed: true
    readonly property bool closedHidden: _hidden

    implicitWidth: closed.item ? (closed.item as Item).implicitWidth : 0
    implicitHeight: closed.item ? (closed.item as Item).implicitHeight : 0

    Item {
        id: hideable
        objectName: "containerClosed"
        anchors.fill: parent
        opacity: container._hidden ? 0 : 1
        enabled: !container._hidden
        MouseArea { anchors.fill: parent; onClicked: container.openContainer() }
        Loader {
            id: closed
            width: parent.width
            active: container.drawsClosed
            sourceComponent: container.closedBuilder
            onLoaded: {
                container._give(item, container.closedProperties)
                if (item.hasOwnProperty("openAction")) item.openAction = function () { container.openContainer() }
            }
        }
    }

    function _give(item, properties) {
        for (const key in properties) item[key] = properties[key]
    }

    function openContainer() {
        if (route || !navigator) return
        // Another row's page still shrinking back ends now: its removal pops
        // the navigator's top, which would otherwise be this new page.
        const top = navigator.currentItem
        if (top && top.objectName === "containerRoute" && top.popping) top.finishClosing()
        _hidden = true
        const nav = navigator
        const saved = [nav.pushEnter, nav.pushExit]
        nav.pushEnter = null
        nav.pushExit = null
        route = nav.open(routeComponent, { beginRect: measure(), canvas: Theme.scheme.surface }, null)
        nav.pushEnter = saved[0]
        nav.pushExit = saved[1]
        route.start()
    }

    // The row's rectangle in the navigator's coordinates.
    function measure() {
        const p = hideable.mapToItem(navigator, 0, 0)
        return Qt.rect(p.x, p.y, hideable.width, hideable.height)
    }

    Component {
        id: routeComponent
        // A focus scope, as a page that rows of its own grow out of must be.
        FocusScope {
            id: r
            objectName: "containerRoute"
            property rect beginRect
            property color canvas
            readonly property rect endRect: Qt.rect(0, 0, width, height)
            readonly property alias transition: tr
            readonly property alias animation: anim
            readonly property alias page: pageItem
            property bool popping: false
            property Item below: null
            readonly property real p: tr.rectProgress
            readonly property rect frame: Qt.rect(beginRect.x + (endRect.x - beginRect.x) * p,
                                                  beginRect.y + (endRect.y - beginRect.y) * p,
                                                  beginRect.width + (endRect.width - beginRect.width) * p,
                                                  beginRect.height + (endRect.height - beginRect.height) * p)

            ContainerTransition {
                id: tr
                onStatusChanged: {
                    if (status === ContainerTransition.Completed) {
                        container._hidden = true
                        if (r.below) r.below.visible = false
                    } else if (status === ContainerTransition.Dismissed) {
                        container._hidden = false
                        r._remove()
                    }
                }
            }
            NumberAnimation { id: anim; target: tr; property: "value" }

            function start() {
                const nav = container.navigator
                below = nav.depth > 1 ? nav.get(nav.depth - 2) : null
                if (below) below.visible = true
                tr.forward()
                _run(1)
            }
            function _run(to) {
                anim.stop()
                anim.to = to
                anim.duration = container.transitionDuration * Math.abs(to - tr.value)
                anim.start()
            }
            // The page's pop guard: a back request closes the container, once
            // the page's own guard (when it has one) lets it go.
            function tryPop() {
                if (pageLoader.item && !r._lets(pageLoader.item)) return false
                close(undefined)
                return false
            }
            function _lets(page): bool { return typeof page.tryPop !== "function" || page.tryPop() }
            // A second close continues the closing run.
            function close(value) {
                if (popping) { _run(0); return }
                popping = true
                if (below) below.visible = true
                container.navigator.leaving(r)
                // The list may have moved while the page was open: measure
                // the row again once the source page is laid out.
                ViewContext.later(r, function () { if (container.navigator) r.beginRect = container.measure() })
                tr.reverse()
                _run(0)
                if (container.closedAction) container.closedAction.call(container, value)
            }
            // Ends a closing run at once.
            function finishClosing() {
                anim.stop()
                container._hidden = false
                _remove()
            }
            function _remove() {
                const nav = container.navigator
                const saved = [nav.popEnter, nav.popExit]
                nav.popEnter = null
                nav.popExit = null
                nav.popWith(undefined)
                nav.popEnter = saved[0]
                nav.popExit = saved[1]
                container.route = null
            }
            // Removed without closing: the row must not stay hidden.
            Component.onDestruction: if (container.route === r) {
                const c = container
                c.route = null
                ViewContext.later(c, function () { c._hidden = false })
            }

            Rectangle {
                id: surface
                objectName: "containerSurface"
                x: r.frame.x; y: r.frame.y
                width: r.frame.width; height: r.frame.height
                // Closed and open colour are both the surface; the canvas colour is
                // carried for transition kinds that pass through it.
                color: Theme.scheme.surface
                clip: true
                antialiasing: true
                Loader {
                    id: closedCopy
                    objectName: "containerClosedCopy"
                    active: tr.status !== ContainerTransition.Completed
                    width: r.beginRect.width
                    scale: r.beginRect.width > 0 ? surface.width / r.beginRect.width : 1
                    transformOrigin: Item.TopLeft
                    opacity: tr.closedOpacity
                    sourceComponent: container.closedBuilder
                    onLoaded: {
                        container._give(item, container.closedProperties)
                        if (item.hasOwnProperty("openAction")) item.openAction = function () {}
                    }
                }
                Item {
                    id: pageItem
                    objectName: "containerPage"
                    width: r.endRect.width
                    height: r.endRect.height
                    opacity: tr.openOpacity
                    Loader {
                        id: pageLoader
                        anchors.fill: parent
                        sourceComponent: container.openSource == "" ? container.openBuilder : null
                        Component.onCompleted: if (container.openSource != "")
                                                   pageLoader.setSource(container.openSource, container.openProperties)
                        onLoaded: if (item.hasOwnProperty("closeContainer"))
                                      item.closeContainer = function (value) { r.close(value) }
                    }
                }
            }
        }
    }
}
