import QtQuick
import Pelko
import Pelko.App
import QtQuick.Templates as T

// The shell's status messages at the top right of the window, one at a time:
// a card that can be swiped away (or dismissed with Escape or Delete), with a
// button when the message carries an action. Each new message fades in.
Item {
    id: view
    objectName: "shellStatusView"
    required property StatusManagerState status
    // The dashboard's overlays start this far down (the window's top padding is 0 here).
    property real topOffset: 96
    anchors.fill: parent

    // The control the keyboard was on before it came to the card, and
    // whether it showed its ring there.
    property Item _cameFrom: null
    property bool _cameByKeyboard: false
    Connections {
        target: view.Window.window
        function onActiveFocusItemChanged() {
            const now = view.Window.activeFocusItem
            if (!now || view._holds(now)) return
            view._cameFrom = now
            const control = now as T.Control
            view._cameByKeyboard = control !== null && control.visualFocus
        }
    }
    function _holds(item: Item): bool {
        for (let p = item; p; p = p.parent) if (p === card) return true
        return false
    }
    function _giveBack() {
        const back = view._cameFrom
        const reason = view._cameByKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason
        const next = back && back.visible && back.enabled ? back : card.nextItemInFocusChain(true)
        if (next) next.forceActiveFocus(reason)
    }

    // The page that keeps its strip makes room for the card below it.
    Binding {
        target: view.status
        property: "floatHeight"
        value: slot.visible ? card.height : 0
    }
    Component.onDestruction: view.status.floatHeight = 0

    Item {
        id: slot
        anchors.top: parent.top
        // Below the header, and below the top strip the page on screen keeps
        // for itself (the dashboard's node card, whose node name the card
        // once covered).
        anchors.topMargin: Math.max(view.topOffset, view.status.floatBelow) + 8
        anchors.right: parent.right
        anchors.rightMargin: 12
        width: Math.min(view.width - 24, 500)
        height: card.height
        visible: view.status.showing
        // The card leaves by itself (its time runs out, Escape, a swipe);
        // a hidden item keeps the keyboard it had, on no control a user or
        // a reader can find, so it goes back to where it came from.
        onVisibleChanged: if (!visible && view._holds(view.Window.activeFocusItem)) view._giveBack()

        Item {
            id: card
            objectName: "statusCard"
            readonly property string messageId: view.status.currentId
            // At the slot's end edge: the window's right, or its left when
            // mirrored (the slot itself is anchored to that edge).
            readonly property real restX: slot.LayoutMirroring.enabled ? 0 : slot.width - width
            x: restX
            width: Math.min(slot.width, row.implicitWidth + 32)
            height: Math.max(54, row.implicitHeight + 16)
            activeFocusOnTab: true
            Accessible.role: Accessible.AlertMessage
            Accessible.name: view.status.currentText
            Accessible.ignored: !visible
            NoticeAnnouncer {
                target: card
                text: view.status.currentText
                shown: card.visible
            }
            Keys.onEscapePressed: view.status.cancelMessage(card.messageId)
            Keys.onDeletePressed: view.status.cancelMessage(card.messageId)
            onMessageIdChanged: if (messageId !== "") enter.restart()

            ElevationShadow {
                anchors.fill: parent
                anchors.margins: -margin
                elevation: 10
                radius: 14
                color: Qt.rgba(0, 0, 0, Theme.scheme.isDark ? 0.6 : 0.3)
            }
            SuperellipseShape {
                anchors.fill: parent
                radius: 14
                color: Theme.scheme.surfaceContainerHigh
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: -3
                radius: 17
                color: "transparent"
                border.width: 2
                border.color: Theme.scheme.primary
                visible: card.activeFocus
            }
            Row {
                id: row
                anchors.verticalCenter: parent.verticalCenter
                x: 16
                spacing: 16
                Text {
                    objectName: "statusText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, slot.width - 32 - (action.visible ? action.width + 16 : 0) - 16)
                    text: view.status.currentText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    font: Theme.labelLarge
                    color: Theme.scheme.onSurfaceVariant
                }
                CommonMinFilledButtonTheme {
                    id: action
                    anchors.verticalCenter: parent.verticalCenter
                    visible: view.status.currentActionLabel !== ""
                    FilledButton {
                        objectName: "statusAction"
                        tonal: true
                        text: view.status.currentActionLabel
                        onClicked: view.status.runAction(card.messageId)
                    }
                }
            }
            DragHandler {
                id: swipe
                target: card
                yAxis.enabled: false
                onActiveChanged: {
                    if (active) return
                    if (Math.abs(card.x - card.restX) > card.width / 3)
                        view.status.cancelMessage(card.messageId)
                    card.x = Qt.binding(() => card.restX)
                }
            }
            ParallelAnimation {
                id: enter
                NumberAnimation { target: card; property: "opacity"; from: 0; to: 1; duration: 210
                    easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeOut }
                NumberAnimation { target: card; property: "scale"; from: 0.92; to: 1; duration: 210
                    easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.decelerate }
            }
        }
    }
}
