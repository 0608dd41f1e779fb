pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// The large connect and disconnect button. What it looks like comes from the
// controller; the button only draws it and forwards presses, which the
// controller ignores while it is not enabled. Every animation here stops
// when nothing moves: off and idle, nothing runs.
Item {
    id: root
    required property PowerButtonController controller
    // While the link comes up the whole button breathes.
    property real pulse: 1

    objectName: "powerButton"
    implicitWidth: 232
    implicitHeight: 232
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: root.controller.isOn ? L10n.disconnect : L10n.connect
    Accessible.ignored: !visible
    Accessible.focusable: true
    Accessible.onPressAction: root.controller.press()
    Keys.onSpacePressed: root.controller.press()
    Keys.onReturnPressed: root.controller.press()
    Keys.onEnterPressed: root.controller.press()

    SequentialAnimation {
        id: pulseAnim
        running: root.controller.connecting
        loops: Animation.Infinite
        NumberAnimation { target: root; property: "pulse"; from: 1; to: 1.12; duration: 1500
            easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeInOut }
        NumberAnimation { target: root; property: "pulse"; from: 1.12; to: 1; duration: 1500
            easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeInOut }
        onRunningChanged: if (!running) root.pulse = 1
    }

    Item {
        id: face
        anchors.fill: parent
        scale: root.pulse

        // The outline ring.
        Rectangle {
            objectName: "powerRing"
            anchors.centerIn: parent
            width: 200
            height: 200
            radius: 100
            color: "transparent"
            border.width: 1.5
            border.color: {
                const c = root.controller.ringInMain ? root.controller.mainColor : Theme.scheme.onSurfaceVariant
                return Qt.rgba(c.r, c.g, c.b, root.controller.ringOpacity)
            }
            Behavior on border.color { ColorAnimation { duration: 400 } }
        }

        // Two rings grow from 130 to 220 units while fading out, 0.45 of a
        // cycle apart.
        RippleRings {
            objectName: "powerRipples"
            readonly property AmbientMotion motion: root.controller.motion
            anchors.centerIn: parent
            width: 232
            height: 232
            visible: root.controller.live
            color: root.controller.mainColor
            lineWidth: 2.5
            firstDiameter: motion.firstRingDiameter
            firstOpacity: motion.firstRingOpacity
            secondDiameter: motion.secondRingDiameter
            secondOpacity: motion.secondRingOpacity
        }

        PowerDisc {
            id: disc
            objectName: "powerDisc"
            anchors.centerIn: parent
            // Room for the widest glow around the 144-unit circle.
            width: 340
            height: width
            diameter: 144
            // It pulses by painting larger, not by being scaled.
            scale: 1 / root.pulse
            zoom: root.pulse
            fillFrom: root.controller.fillFrom
            fillTo: root.controller.fillTo
            borderColor: {
                const c = Theme.scheme.outlineVariant
                return Qt.rgba(c.r, c.g, c.b, root.controller.outlineBorder ? 0.3 : 0)
            }
            glowColor: root.controller.glowColor
            glowSpread: root.controller.glowSpread
            glowBlur: root.controller.glowBlur
            shadowColor: root.controller.shadowColor
            shadowBlur: root.controller.shadowBlur
            shadowOffset: 5
            Behavior on fillFrom { ColorAnimation { duration: 400
                easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeOutCubic } }
            Behavior on fillTo { ColorAnimation { duration: 400
                easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeOutCubic } }
            Behavior on borderColor { ColorAnimation { duration: 400
                easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeOutCubic } }
            Behavior on glowColor { ColorAnimation { duration: 400
                easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeOutCubic } }
            Behavior on glowSpread { NumberAnimation { duration: 400
                easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeOutCubic } }
            Behavior on glowBlur { NumberAnimation { duration: 400
                easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeOutCubic } }
            Behavior on shadowColor { ColorAnimation { duration: 400
                easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeOutCubic } }
            Behavior on shadowBlur { NumberAnimation { duration: 400
                easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeOutCubic } }
        }

        // The symbol: a spinner while connecting, else the power sign; the
        // two cross-fade.
        ProgressRing {
            objectName: "powerSpinner"
            anchors.centerIn: parent
            width: 50
            height: 50
            strokeWidth: 3
            color: root.controller.symbolColor
            opacity: root.controller.connecting ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 300 } }
        }
        // A picture of the glyph: the ripples redraw this spot at every step.
        GlyphPicture {
            objectName: "powerSymbol"
            anchors.centerIn: parent
            width: 60
            height: 60
            name: "power_settings_new"
            size: 60
            color: root.controller.symbolColor
            opacity: root.controller.connecting ? 0 : 1
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 300 } }
            Behavior on color { ColorAnimation { duration: 300 } }
        }

        MouseArea {
            id: hit
            objectName: "powerHitArea"
            anchors.centerIn: parent
            width: 144
            height: 144
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                root.mouseFocused = true
                root.forceActiveFocus(Qt.MouseFocusReason)
                root.controller.press()
            }
        }
    }

    Rectangle {
        objectName: "powerFocusRing"
        anchors.centerIn: parent
        // Clear of the disc at the height of its pulse (144 × 1.12): a ring
        // on the disc's own light face, in the primary colour, measured
        // 1.4:1 in the dark theme. Outside it the text colour stands out in
        // either theme.
        width: 172
        height: 172
        radius: 86
        color: "transparent"
        border.width: 2
        border.color: Theme.scheme.onSurface
        visible: root.activeFocus && !root.mouseFocused
    }
    // The focus ring shows only for focus that came from the keyboard.
    property bool mouseFocused: false
    // Takes the keyboard without the ring: the page gives its main action
    // the first stop, the user did not move there.
    function focusQuietly() {
        root.mouseFocused = true
        root.forceActiveFocus(Qt.OtherFocusReason)
        root.givenFocus = true
    }
    // The page handed it the keyboard: the user has no place along the
    // window yet, so the first Tab starts at the window's beginning (its
    // header) and Shift+Tab at its end, as in a window nobody has moved in.
    property bool givenFocus: false
    Keys.onTabPressed: (event) => { event.accepted = root.givenFocus && root.walkFromEdge(true) }
    Keys.onBacktabPressed: (event) => { event.accepted = root.givenFocus && root.walkFromEdge(false) }
    function walkFromEdge(forward: bool): bool {
        const content = root.Window.contentItem
        const target = content ? content.nextItemInFocusChain(forward) : null
        if (!target || target === root) return false
        target.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        return true
    }
    onActiveFocusChanged: if (!activeFocus) { mouseFocused = false; givenFocus = false }
}
