import QtQuick
import Pelko
import Pelko.App
import QtQuick.Templates as T

// Tells the user the connection moved to another node by itself and offers
// the way back. It stays 5 s, not counting the time the mouse rests on it.
Item {
    id: root
    required property DashboardHints hints
    objectName: "smartSwitchToast"

    // Whether an info is shown; the notice may already be gone while the
    // exit plays.
    property bool shown: false
    // The entrance and exit, eased: 0 gone, 1 in place.
    property real inOut: 0
    // 0 to 1 over the visible time.
    property real countdown: 0
    readonly property bool countdownPaused: countdownAnimation.paused

    readonly property bool dark: Theme.scheme.isDark
    readonly property color cardColor: dark ? "#F0F1F4" : "#23262B"
    readonly property color textColor: dark ? "#1A1D21" : "#F5F6F8"
    readonly property color linkColor: dark ? "#2E62D9" : "#5B9DFF"

    implicitWidth: Math.min(340, card.naturalWidth)
    implicitHeight: shown ? card.height : 0
    visible: shown

    function _onInfo() {
        if (hints.hasSwitchInfo) {
            shown = true
            exitAnimation.stop()
            entranceAnimation.restart()
            countdownAnimation.stop()
            countdown = 0
            countdownAnimation.start()
        } else if (shown) {
            _hideOnly()
        }
    }
    function _hideOnly() {
        countdownAnimation.stop()
        entranceAnimation.stop()
        exitAnimation.restart()
    }
    function _dismiss() {
        if (!hints.hasSwitchInfo) _hideOnly()
        else hints.dismissSwitch()
    }
    function _switchBack() {
        const hadInfo = hints.hasSwitchInfo
        hints.switchBack()
        if (!hadInfo) _hideOnly()
    }

    Connections {
        target: root.hints
        function onSwitchInfoChanged() { root._onInfo() }
    }
    Component.onCompleted: _onInfo()

    // Eased with ease-out cubic forward; backwards the same curve runs from
    // its end, which is its flipped form going down.
    NumberAnimation {
        id: entranceAnimation
        target: root; property: "inOut"; to: 1
        duration: 280 * (1 - root.inOut)
        easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeOutCubic
    }
    NumberAnimation {
        id: exitAnimation
        target: root; property: "inOut"; to: 0
        duration: 220 * root.inOut
        easing.type: Easing.BezierSpline; easing.bezierCurve: [0.645, 0.0, 0.785, 0.39, 1, 1]
        onFinished: if (!root.hints.hasSwitchInfo) root.shown = false
    }
    NumberAnimation {
        id: countdownAnimation
        target: root; property: "countdown"; from: 0; to: 1
        duration: 5000
        onFinished: if (root.countdown >= 1) root._dismiss()
    }

    Rectangle {
        id: card
        objectName: "smartSwitchCard"
        readonly property real naturalWidth: 14 + 18 + 10 + message.implicitWidth + 6 + link.implicitWidth + 16
        width: Math.min(340, naturalWidth, root.width)
        height: column.implicitHeight + 24
        anchors.horizontalCenter: parent.horizontalCenter
        radius: 22
        color: root.cardColor
        border.width: root.dark ? 1 : 0
        border.color: Qt.rgba(1, 1, 1, 0.07)
        opacity: root.inOut
        transform: [
            Scale {
                origin.x: card.width / 2; origin.y: card.height / 2
                xScale: 0.97 + 0.03 * root.inOut; yScale: xScale
            },
            Translate { y: (1 - root.inOut) * 12 }
        ]

        ElevationShadow {
            anchors.fill: parent
            anchors.margins: -margin
            z: -1
            elevation: 16
            radius: 22
            color: Qt.rgba(0, 0, 0, root.dark ? 0.45 : 0.22)
        }

        HoverHandler {
            id: hover
            onHoveredChanged: {
                if (hovered) countdownAnimation.pause()
                else if (root.shown && root.countdown < 1 && countdownAnimation.paused) countdownAnimation.resume()
            }
        }

        Column {
            id: column
            x: 14
            y: 12
            width: card.width - 14 - 16
            spacing: 8
            Row {
                id: row
                width: parent.width
                spacing: 0
                Rectangle {
                    width: 18; height: 18; radius: 9
                    color: Theme.status.live
                    anchors.verticalCenter: parent.verticalCenter
                    Icon { anchors.centerIn: parent; name: "check"; size: 12; color: "white" }
                }
                Item { width: 10; height: 1 }
                ReadText {
                    id: message
                    objectName: "smartSwitchText"
                    width: Math.max(0, row.width - 18 - 10 - 6 - link.width)
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.switchedToStabler
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.family: Theme.bodyMedium.family
                    font.pointSize: 13.5 * 72 / 96
                    font.weight: Font.Medium
                    lineHeightMode: Text.ProportionalHeight
                    lineHeight: 1.35
                    color: root.textColor
                }
                Item { width: 6; height: 1 }
                T.AbstractButton {
                    id: link
                    objectName: "smartSwitchBack"
                    implicitWidth: implicitContentWidth + 16
                    implicitHeight: Math.max(32, implicitContentHeight)
                    width: implicitWidth
                    height: implicitHeight
                    anchors.verticalCenter: parent.verticalCenter
                    padding: 0
                    hoverEnabled: true
                    text: L10n.switchBack
                    Accessible.name: L10n.switchBack
                    Accessible.ignored: !visible
                    onClicked: root._switchBack()
                    Keys.onReturnPressed: root._switchBack()
                    Keys.onEnterPressed: root._switchBack()
                    Accessible.onPressAction: root._switchBack()
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    background: Item {
                        FocusRing { control: link; controlRadius: 8 }
                    }
                    contentItem: Text {
                        text: link.text
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.family: Theme.bodyMedium.family
                        font.pointSize: 12.5 * 72 / 96
                        font.weight: Font.Medium
                        color: root.linkColor
                    }
                }
            }
            Item {
                width: parent.width
                height: 2
                Rectangle {
                    objectName: "smartSwitchCountdownBar"
                    height: 2
                    radius: 1
                    width: parent.width * Math.max(0, Math.min(1, 1 - root.countdown))
                    color: Theme.status.live
                    opacity: root.dark ? 0.5 : 0.55
                }
            }
        }
    }
}
