pragma ComponentBehavior: Bound
import QtQuick
import Pelko

// Shows secondary content as a sheet and hands each caller the value it was
// closed with (undefined when dismissed). Content components declare
// `property string sheetType` and close through a `done(result)` signal.
// Narrow views (600 wide or less) get a bottom sheet, wider ones a modal side
// sheet sliding in from the right edge.
Item {
    id: host
    anchors.fill: parent
    z: 900
    // Where full pages go.
    property var navigator: null
    // What a blurring side sheet draws blurred behind its barrier; never an
    // ancestor of this host.
    property Item backdrop: null
    readonly property bool isMobile: width <= 600
    property int openCount: 0
    // The route of the sheet opened last (for tests and outside checks).
    property Item lastSheet: null

    // props: {isScrollControlled}
    function showSheet(component, callback, props) {
        const controlled = !!(props && props.isScrollControlled)
        if (isMobile)
            return _open(bottomSheetRoute, component, "bottomSheet", callback, { isScrollControlled: controlled })
        return showModalSideSheet(component, callback, { blur: true, isScrollControlled: controlled })
    }

    // props: {blur (default true), forceFullPage (default false)}
    function showExtend(component, callback, props) {
        const blur = !props || props.blur === undefined ? true : !!props.blur
        if (isMobile || (props && props.forceFullPage)) {
            const page = navigator.open(component, { sheetType: "page" }, callback)
            if (page && page.done) page.done.connect(function (value) { host.navigator.popWith(value) })
            return page
        }
        return showModalSideSheet(component, callback, { blur: blur })
    }

    // props: {blur, maxWidth (default 360)}; isScrollControlled has no effect here.
    function showModalSideSheet(component, callback, props) {
        return _open(sideSheetRoute, component, "sideSheet", callback, {
            blur: !!(props && props.blur),
            maxWidth: props && props.maxWidth !== undefined ? props.maxWidth : 360 })
    }

    function _open(routeComponent, component, type, callback, routeProps) {
        const route = routeComponent.createObject(host, Object.assign({
            owner: host, callback: callback, returnFocus: host.Window.activeFocusItem,
            underDepth: host.navigator ? host.navigator.depth : -1 }, routeProps))
        const content = component.createObject(route.slot, { sheetType: type })
        route.content = content
        if (content.done) content.done.connect(function (value) { route.close(value) })
        openCount += 1
        lastSheet = route
        // The keyboard goes into the sheet: its first control, or the sheet,
        // with its ring however the sheet was opened.
        route.enter()
        FocusTrap.focusFirstShowing(route.slot, true)
        if (!route.activeFocus) route.forceActiveFocus()
        return content
    }

    component Route: FocusScope {
        id: route
        anchors.fill: parent
        // Inline components see no ids of this file: the host comes in here.
        // The host (typed loosely: inline components cannot name this file).
        property var owner
        property var callback
        property Item content: null
        // Where the content is placed.
        property Item slot: null
        // The route's linear value: 0 gone, 1 fully in.
        property real t: 0
        // The navigator's depth when the sheet opened: a page pushed on it
        // later (an editor opened from the sheet) shows over the sheet, which
        // comes back when that page is popped.
        property int underDepth: -1
        visible: !(owner && owner.navigator && underDepth >= 0 && owner.navigator.depth > underDepth)
        property bool closing: false
        property var result
        // Where the keyboard was before; it goes back there on close.
        property Item returnFocus: null
        readonly property real barrierOpacity: (138 / 255) * OverlayMath.curve(Curves.ease, t)
        property int enterDuration: 300
        property int exitDuration: 200

        function enter() { exitAnim.stop(); enterAnim.restart() }
        function close(value) {
            if (closing) return
            closing = true
            result = value
            enterAnim.stop()
            exitAnim.restart()
        }
        function _finish() {
            owner.openCount -= 1
            if (owner.lastSheet === route) owner.lastSheet = null
            const cb = callback
            const r = result
            callback = null
            if (returnFocus) returnFocus.forceActiveFocus()
            route.destroy()
            if (cb) cb(r)
        }
        NumberAnimation {
            id: enterAnim
            target: route; property: "t"; to: 1
            duration: route.enterDuration * (1 - route.t)
        }
        NumberAnimation {
            id: exitAnim
            target: route; property: "t"; to: 0
            duration: route.exitDuration * route.t
            onFinished: route._finish()
        }
        // Escape dismisses the sheet; Tab walks its controls round; no key
        // reaches the page behind the barrier.
        Keys.onEscapePressed: close(undefined)
        TabTrap { scope: route.slot }
        Keys.onPressed: (event) => { event.accepted = true }
        Keys.onReleased: (event) => { event.accepted = true }
    }

    Component {
        id: sideSheetRoute
        Route {
            id: side
            objectName: "sideSheetRoute"
            property bool blur: false
            property real maxWidth: 360
            property bool isScrollControlled: false
            // The decelerating slide of the sheet.
            readonly property real progress: OverlayMath.curve(Curves.decelerate, t)
            slot: sheet

            Item {
                anchors.fill: parent
                visible: side.blur && host.backdrop !== null
                opacity: side.t
                ShaderEffectSource {
                    id: behind
                    anchors.fill: parent
                    sourceItem: side.blur ? host.backdrop : null
                    visible: false
                }
                // The shared blur (sigma 5, mirrored edges) of what lies behind.
                ShaderEffect {
                    objectName: "sideSheetBlur"
                    anchors.fill: parent
                    property var source: behind
                    property size pixel: Qt.size(1 / Math.max(1, width), 1 / Math.max(1, height))
                    fragmentShader: "qrc:/qt/qml/Pelko/shaders/backdrop_blur.frag.qsb"
                }
            }
            Rectangle {
                objectName: "sideSheetBarrier"
                anchors.fill: parent
                color: "black"
                opacity: side.barrierOpacity
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        const sheet = side.content as AdaptiveSheetScaffold
                        if (sheet && sheet.closeAction) sheet.requestClose()
                        else side.close(undefined)
                    }
                }
            }
            Item {
                id: sheet
                objectName: "sideSheet"
                width: Math.min(side.maxWidth, side.content ? side.content.implicitWidth : 0)
                height: parent.height
                x: parent.width - width * side.progress
                clip: true
                Rectangle { anchors.fill: parent; color: Theme.scheme.surface }
                onChildrenChanged: _fill()
                function _fill() {
                    if (side.content) { side.content.width = Qt.binding(() => sheet.width)
                                        side.content.height = Qt.binding(() => sheet.height) }
                }
                Connections { target: side; function onContentChanged() { sheet._fill() } }
                MouseArea { anchors.fill: parent; z: -1 }  // taps on the sheet never reach the barrier
            }
        }
    }

    Component {
        id: bottomSheetRoute
        Route {
            id: bottom
            objectName: "bottomSheetRoute"
            enterDuration: 250
            property bool isScrollControlled: false
            property real dragOffset: 0
            readonly property real progress: OverlayMath.curve(Curves.decelerate, t)
            readonly property real maxHeight: isScrollControlled ? height : height * 9 / 16
            slot: sheet

            Rectangle {
                objectName: "bottomSheetBarrier"
                anchors.fill: parent
                color: "black"
                opacity: bottom.barrierOpacity
                MouseArea { anchors.fill: parent; onClicked: bottom.close(undefined) }
            }
            Rectangle {
                id: sheet
                objectName: "bottomSheet"
                width: Math.min(parent.width, 640)
                x: (parent.width - width) / 2
                height: Math.min(bottom.maxHeight, bottom.content ? bottom.content.implicitHeight : 0)
                y: parent.height - height * bottom.progress + bottom.dragOffset
                radius: 28
                color: Theme.scheme.surfaceContainerLow
                clip: true
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: parent.radius; color: parent.color }
                MouseArea { anchors.fill: parent }
                Connections {
                    target: bottom
                    function onContentChanged() {
                        bottom.content.width = Qt.binding(() => sheet.width)
                        bottom.content.height = Qt.binding(() => sheet.height)
                    }
                }
                // Dragged down past half its height, the sheet closes.
                DragHandler {
                    target: null
                    yAxis.enabled: true
                    xAxis.enabled: false
                    onTranslationChanged: if (active) bottom.dragOffset = Math.max(0, translation.y)
                    onActiveChanged: if (!active) {
                        if (bottom.dragOffset > sheet.height / 2) bottom.close(undefined)
                        else bottom.dragOffset = 0
                    }
                }
            }
        }
    }
}
