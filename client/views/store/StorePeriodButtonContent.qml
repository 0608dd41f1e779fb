import QtQuick
import Pelko

// A period button's face: the label taking the free width, the price and a chevron.
Item {
    id: face
    property string label: ""
    property string price: ""
    implicitHeight: 44
    Text {
        anchors.left: parent.left
        anchors.right: priceText.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: face.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Theme.labelLarge
        color: Theme.scheme.primary
    }
    Text {
        id: priceText
        anchors.right: chevron.left
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        text: face.price
        textFormat: Text.PlainText
        font: Theme.labelLarge
        color: Theme.scheme.onSurface
    }
    Icon {
        id: chevron
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        name: "chevron_right"
        size: 20
        color: Theme.scheme.onSurfaceVariant
    }
}
