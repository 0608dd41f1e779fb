import QtQuick
import Pelko

// One labelled value of a card: icon and label muted at the start, the value
// at the end, cut short when it does not fit.
Item {
    id: row
    property string iconName: ""
    property string label: ""
    property string value: ""
    property color valueColor: Theme.scheme.onSurface
    implicitHeight: Math.max(labelRow.implicitHeight, valueText.implicitHeight)
    // Read as one text: the label, then its value.
    Accessible.role: Accessible.StaticText
    Accessible.name: row.label + ": " + row.value
    Accessible.ignored: !visible

    Row {
        id: labelRow
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: row.iconName
            size: 18
            color: Theme.scheme.onSurfaceVariant
        }
        Text {
            id: labelText
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            textFormat: Text.PlainText
            font: Theme.bodyMedium
            color: Theme.scheme.onSurfaceVariant
        }
    }
    Text {
        id: valueText
        objectName: row.objectName + "Value"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, row.width - labelRow.implicitWidth - 16)
        text: row.value
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideRight
        maximumLineCount: 1
        font.family: Theme.bodyMedium.family
        font.pixelSize: Theme.bodyMedium.pixelSize
        font.weight: Font.Medium
        color: row.valueColor
    }
}
