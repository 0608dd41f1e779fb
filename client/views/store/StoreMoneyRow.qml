import QtQuick
import Pelko

// A label and a sum: the label takes the free width and wraps, the sum stays
// on the first line at the end, bold when emphasised.
Item {
    id: row
    property string label: ""
    property string value: ""
    property bool emphasized: false
    implicitHeight: Math.max(labelText.implicitHeight, valueText.implicitHeight) + 12
    ReadText {
        id: labelText
        anchors.left: parent.left
        anchors.leftMargin: 8
        y: 6
        width: row.width - 16 - valueText.implicitWidth - 16
        text: row.label
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.bodyMedium
        color: Theme.scheme.onSurface
    }
    ReadText {
        id: valueText
        objectName: "moneyValue"
        anchors.right: parent.right
        anchors.rightMargin: 8
        y: 6
        text: row.value
        textFormat: Text.PlainText
        font.family: Theme.bodyMedium.family
        font.pixelSize: Theme.bodyMedium.pixelSize
        font.weight: row.emphasized ? Font.Bold : Font.Normal
        color: Theme.scheme.onSurface
    }
}
