import QtQuick
import Pelko
import Pelko.App

// The plan being bought: its name, the period under it and the price at the end.
Item {
    id: summary
    property PurchasePageModel model: null
    implicitHeight: Math.max(texts.implicitHeight, price.implicitHeight) + 16
    Column {
        id: texts
        anchors.left: parent.left
        y: 8
        width: summary.width - price.implicitWidth - 16
        ReadText {
            width: parent.width
            text: summary.model ? summary.model.planName : ""
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            font: Theme.titleMedium
            color: Theme.scheme.onSurface
        }
        ReadText {
            width: parent.width
            text: summary.model ? summary.model.periodLabel : ""
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            font: Theme.bodyMedium
            color: Theme.scheme.onSurfaceVariant
        }
    }
    ReadText {
        id: price
        y: 8
        anchors.right: parent.right
        text: summary.model ? summary.model.priceText : ""
        textFormat: Text.PlainText
        font: Theme.titleMedium
        color: Theme.scheme.onSurface
    }
}
