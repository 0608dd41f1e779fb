import QtQuick
import Pelko

// A flat card of the account pages: the icon on a small badge, the title,
// then what the card holds.
Rectangle {
    id: card
    property string iconName: ""
    property string title: ""
    default property alias content: body.data
    implicitHeight: column.implicitHeight + 32
    radius: 16
    color: Theme.scheme.surface
    border.width: 1
    border.color: ColorExt.opacity50(Theme.scheme.outlineVariant)

    Column {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 14
        Row {
            width: parent.width
            spacing: 10
            Rectangle {
                width: 32
                height: 32
                radius: 10
                color: Theme.scheme.primaryContainer
                Icon {
                    anchors.centerIn: parent
                    name: card.iconName
                    size: 18
                    color: Theme.scheme.onPrimaryContainer
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: card.title
                Accessible.role: Accessible.Heading
                Accessible.name: text
                Accessible.ignored: !visible
                textFormat: Text.PlainText
                font.family: Theme.titleMedium.family
                font.pixelSize: Theme.titleMedium.pixelSize
                font.weight: Font.DemiBold
                color: Theme.scheme.onSurface
            }
        }
        Column {
            id: body
            width: parent.width
            spacing: 12
        }
    }
}
