import QtQuick
import Pelko

CommonCard {
    id: root
    Row {
        padding: 12
        spacing: 8
        Icon { name: root.info ? root.info.iconData || "" : ""; color: root.foregroundColor }
        Text { text: root.info ? root.info.label : ""; textFormat: Text.PlainText; font: Theme.bodyMedium
               color: root.foregroundColor; anchors.verticalCenter: parent.verticalCenter }
    }
}
