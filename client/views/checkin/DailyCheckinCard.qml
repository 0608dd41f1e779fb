import QtQuick
import QtQuick.Layouts
import Pelko
import Pelko.App

// The daily check-in card under the dashboard's connect controls: a gift
// badge, the headline and subtitle, and one button that claims today's
// reward or, once claimed, connects to use it. Nothing at all while the
// feature is off or no status came; appearing and changes of height ease
// out over 240 ms.
Item {
    id: card
    objectName: "dailyCheckinCard"
    // None: the card never shows.
    property CheckinServices services: null
    readonly property DailyCheckinModel model: services ? services.createCard() : null
    readonly property bool shown: model !== null && model.shown
    readonly property color accent: "#3E7BFA"
    Component.onDestruction: if (model) model.destroy()

    implicitHeight: shown ? panel.implicitHeight + 12 : 0
    height: implicitHeight
    clip: true
    opacity: shown ? 1 : 0
    Behavior on implicitHeight {
        NumberAnimation { duration: 240; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeOutCubic }
    }
    Behavior on opacity {
        NumberAnimation { duration: 240; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeOutCubic }
    }
    // A named group: its headline, then the reward it offers or gave.
    Accessible.role: Accessible.Grouping
    Accessible.name: model ? model.headline : ""
    Accessible.description: model ? model.subtitle : ""
    Accessible.ignored: !shown

    Connections {
        target: card.model
        function onNotice(text: string) { ViewContext.showNotifier(card, text) }
    }

    Rectangle {
        id: panel
        objectName: "dailyCheckinPanel"
        visible: card.shown
        y: 12
        width: card.width
        implicitHeight: row.implicitHeight + 20
        height: implicitHeight
        radius: 15
        color: Qt.alpha(card.accent, 0.08)
        border.color: Qt.alpha(card.accent, 0.16)
        border.width: 1

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 0

            Rectangle {
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: 34
                implicitHeight: 34
                radius: 17
                color: Qt.alpha(card.accent, 0.13)
                Icon { anchors.centerIn: parent; name: "card_giftcard"; size: 19; color: card.accent }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 10
                Layout.rightMargin: 8
                Layout.alignment: Qt.AlignVCenter
                spacing: 2
                Text {
                    objectName: "dailyCheckinHeadline"
                    Layout.fillWidth: true
                    text: card.model ? card.model.headline : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.labelLarge.family
                    font.pixelSize: Theme.labelLarge.pixelSize
                    font.weight: Font.Bold
                    color: Theme.scheme.onSurface
                }
                Text {
                    objectName: "dailyCheckinSubtitle"
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Accessible.ignored: !visible
                    text: card.model ? card.model.subtitle : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Theme.labelSmall
                    color: card.model && card.model.subtitleIsError ? Theme.scheme.error
                                                                   : Theme.scheme.onSurfaceVariant
                }
            }
            FilledButton {
                id: button
                objectName: "dailyCheckinButton"
                tonal: true
                Layout.alignment: Qt.AlignVCenter
                Layout.minimumWidth: 78
                Layout.preferredHeight: 36
                text: card.model ? card.model.buttonText : ""
                enabled: card.model !== null && card.model.buttonEnabled
                opacity: enabled || (card.model && card.model.claiming) ? 1 : 0.6
                onClicked: if (card.model) card.model.press()
                // Greyed for good with the keyboard on it (the answer leaves
                // nothing to claim), the button would leave the keyboard on
                // the page, on no control: the next control takes it, with
                // its ring when the button had one. While a claim runs the
                // button only pauses, and takes the keyboard back after.
                property bool _byKeyboard: false
                property bool _lostKeyboard: false
                readonly property bool _greyedForGood: !enabled && !(card.model && card.model.claiming)
                onActiveFocusChanged: {
                    if (activeFocus) {
                        _byKeyboard = visualFocus
                        _lostKeyboard = false
                    } else if (!enabled) {
                        _lostKeyboard = true
                        _handOn()
                    }
                }
                on_GreyedForGoodChanged: _handOn()
                function _handOn() {
                    if (!_lostKeyboard || !_greyedForGood) return
                    _lostKeyboard = false
                    const byKeyboard = _byKeyboard
                    ViewContext.later(button, () => {
                        const now = button.Window.activeFocusItem
                        if (now && now.activeFocusOnTab) return
                        const next = button.nextItemInFocusChain(true)
                        if (next && next !== button)
                            next.forceActiveFocus(byKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
                    })
                }
                ProgressRing {
                    anchors.centerIn: parent
                    width: 15
                    height: 15
                    strokeWidth: 2
                    visible: card.model !== null && card.model.claiming
                    color: Theme.scheme.onSecondaryContainer
                }
            }
        }
    }
}
