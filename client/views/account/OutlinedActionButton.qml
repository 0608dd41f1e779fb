import QtQuick
import QtQuick.Templates as T
import Pelko

// An outlined button with a text label.
T.Button {
    id: button
    Accessible.name: text
    Accessible.ignored: !visible
    implicitHeight: 40
    implicitWidth: Math.max(64, implicitContentWidth + 48)
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    Accessible.onPressAction: if (button.enabled) button.clicked()
    background: Rectangle {
        radius: 20
        color: button.down ? ColorExt.opacity10(Theme.scheme.primary) : "transparent"
        border.width: 1
        border.color: Theme.scheme.outline
        FocusRing { control: button; controlRadius: 20 }
    }
    contentItem: Text {
        text: button.text
        textFormat: Text.PlainText
        font: Theme.labelLarge
        color: Theme.scheme.primary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
