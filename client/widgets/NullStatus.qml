import QtQuick
import Pelko

// The placeholder of an empty list: picture and label, a quarter of the way
// from the centre toward the top.
Item {
    id: root
    property string label: ""
    property Component illustration
    Column {
        id: column
        spacing: 16
        anchors.horizontalCenter: parent.horizontalCenter
        // Alignment -0.25 on a -1..1 scale: free space × (1 - 0.25) / 2 from the top.
        y: Math.max(0, (root.height - height) * 0.375)
        Loader { sourceComponent: root.illustration; anchors.horizontalCenter: parent.horizontalCenter }
        Text {
            objectName: "nullStatusLabel"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.label
            textFormat: Text.PlainText
            font.pixelSize: Theme.titleMedium.pixelSize
            font.weight: Font.Bold
            color: ColorExt.opacity80(Theme.scheme.onSurface)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !root.visible || text === ""
        }
    }
}
