import QtQuick
import QtQuick.Templates as T
import Pelko

// A plan card's period: its label taking the free width, the price and a chevron.
T.Button {
    id: button
    property string label: ""
    property string price: ""
    Accessible.name: label + " " + price
    Accessible.ignored: !visible
    implicitHeight: 44
    leftPadding: 16
    rightPadding: 8
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    Accessible.onPressAction: if (button.enabled) button.clicked()
    background: Rectangle {
        radius: 22
        color: button.down ? ColorExt.opacity10(Theme.scheme.primary) : "transparent"
        border.width: 1
        border.color: Theme.scheme.outline
        FocusRing { control: button; controlRadius: 22 }
    }
    contentItem: StorePeriodButtonContent {
        label: button.label
        price: button.price
    }
}
