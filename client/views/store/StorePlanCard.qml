pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// One plan: its name, data allowance and summary, and a button a sold period
// with its price. Tapping the card picks the first period; a plan that sells
// nothing does not react.
CommonCard {
    id: card
    required property var plan
    signal selected(string period)
    readonly property var periods: plan ? plan.periods : []
    objectName: "planCard_" + (plan ? plan.id : "")
    accessibleName: plan ? plan.name : ""
    implicitHeight: body.implicitHeight + 32
    pressAction: periods.length > 0 ? function () { card.selected(card.periods[0].key) } : null

    Column {
        id: body
        x: 16
        y: 16
        width: card.width - 32
        spacing: 8
        Text {
            width: parent.width
            text: card.plan ? card.plan.name : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.titleMedium.family
            font.pixelSize: Theme.titleMedium.pixelSize
            font.weight: Font.Bold
            color: Theme.scheme.onSurface
        }
        Row {
            spacing: 6
            Icon { name: "data_usage"; size: 16; color: Theme.scheme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
            ReadText {
                anchors.verticalCenter: parent.verticalCenter
                text: card.plan ? card.plan.traffic : ""
                textFormat: Text.PlainText
                font: Theme.bodySmall
                color: Theme.scheme.onSurfaceVariant
            }
        }
        ReadText {
            width: parent.width
            visible: text !== ""
            text: card.plan ? card.plan.summary : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font: Theme.bodySmall
            color: Theme.scheme.onSurfaceVariant
        }
        Repeater {
            model: card.periods
            delegate: StorePeriodButton {
                required property var modelData
                width: body.width
                objectName: modelData.elementKey
                label: modelData.label
                price: modelData.price
                onClicked: card.selected(modelData.key)
            }
        }
    }
}
