import QtQuick
import Pelko

// A folded section: its title row opens and closes it.
Column {
    id: section
    property string title: ""
    property bool open: false
    default property alias content: body.data
    Item {
        width: section.width
        height: 48
        Accessible.role: Accessible.Button
        Accessible.name: section.title
        Text {
            anchors.left: parent.left
            anchors.right: arrow.left
            anchors.verticalCenter: parent.verticalCenter
            text: section.title
            textFormat: Text.PlainText
            font: Theme.titleMedium
            color: Theme.scheme.onSurface
        }
        CommonExpandIcon {
            id: arrow
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            expand: section.open
        }
        TapHandler { onTapped: section.open = !section.open }
    }
    Column {
        id: body
        width: section.width
        spacing: 8
        visible: section.open
    }
}
