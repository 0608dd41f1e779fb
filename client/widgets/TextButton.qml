import QtQuick
import Pelko
import QtQuick.Templates as T

T.Button {
    id: root
    implicitHeight: 40
    implicitWidth: Math.max(48, implicitContentWidth + 24)
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    background: Item {
        Rectangle { anchors.fill: parent; radius: 20; color: Theme.scheme.primary
                    opacity: root.down ? 0.1 : root.hovered ? 0.08 : 0 }
        FocusRing { control: root; controlRadius: 20 }
    }
    contentItem: Text { text: root.text; textFormat: Text.PlainText; font: Theme.labelLarge
        color: root.enabled ? Theme.scheme.primary : ColorExt.opacity38(Theme.scheme.onSurface)
        horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
}
