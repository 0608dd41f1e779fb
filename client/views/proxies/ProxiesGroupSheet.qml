pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// Every group of the tab bar as a card to jump to; the current one is
// marked. It follows the groups while it is open.
AdaptiveSheetScaffold {
    id: sheet
    property ProxiesPage page: null
    // Called with the chosen group's tab.
    property var chooseAction: null
    objectName: "proxiesGroupSheet"
    title: L10n.proxyGroup

    Flickable {
        id: scroller
        anchors.fill: parent
        implicitHeight: Math.min(cards.implicitHeight + 32, 480)
        contentHeight: cards.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ProxiesWrap {
            id: cards
            x: 16
            y: 16
            width: scroller.width - 32
            spacing: 8
            runSpacing: 8
            centred: true
            rightToLeft: LayoutMirroring.enabled
            Repeater {
                model: sheet.page ? sheet.page.groupNames : []
                delegate: CommonCard {
                    id: card
                    required property string modelData
                    required property int index
                    objectName: "proxiesGroupCard_" + modelData
                    accessibleName: modelData
                    isSelected: sheet.page !== null && sheet.page.currentGroupName === modelData
                    width: Math.min(label.implicitWidth, cards.width)
                    height: label.implicitHeight
                    pressAction: function () {
                        if (sheet.chooseAction) sheet.chooseAction.call(sheet, card.index)
                        sheet.done(undefined)
                    }
                    Text {
                        id: label
                        width: card.width
                        padding: 12
                        text: card.modelData
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: Theme.bodyMedium
                        color: card.foregroundColor
                    }
                }
            }
        }
    }
}
