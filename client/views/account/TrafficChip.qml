import QtQuick
import Pelko

// A figure of traffic in a tinted box: icon, label and value in one colour.
Rectangle {
    id: chip
    property string iconName: ""
    property string label: ""
    property string value: ""
    property color tone: Theme.scheme.primary
    implicitHeight: content.implicitHeight + 20
    radius: 12
    color: Qt.rgba(tone.r, tone.g, tone.b, 0.08)
    Accessible.role: Accessible.StaticText
    Accessible.name: chip.label + ": " + chip.value
    Accessible.ignored: !visible

    Row {
        id: content
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: chip.width - 24
        spacing: 8
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: chip.iconName
            size: 18
            color: chip.tone
        }
        Column {
            width: parent.width - 26
            Text {
                width: parent.width
                text: chip.label
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.labelSmall
                color: chip.tone
            }
            Text {
                objectName: chip.objectName + "Value"
                width: parent.width
                text: chip.value
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.labelLarge.family
                font.pixelSize: Theme.labelLarge.pixelSize
                font.weight: Font.DemiBold
                color: chip.tone
            }
        }
    }
}
