import QtQuick
import Pelko
import QtQuick.Templates as T

T.Button {
    id: root
    Accessible.name: text
    Accessible.ignored: !visible
    // The label's colour: on a tinted card, the role drawn on that card.
    property color contentColor: Theme.scheme.primary
    // What the ring is drawn in: a tinted surface behind the button may
    // need another colour than the primary one to stand out.
    property color ringColor: Theme.scheme.primary
    implicitHeight: 40
    implicitWidth: Math.max(48, implicitContentWidth + 24)
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    Accessible.onPressAction: if (root.enabled) root.clicked()
    background: Item {
        Rectangle { anchors.fill: parent; radius: 20; color: root.contentColor
                    opacity: root.down ? 0.1 : root.hovered ? 0.08 : 0 }
        FocusRing { control: root; controlRadius: 20; border.color: root.ringColor }
    }
    contentItem: Text { text: root.text; textFormat: Text.PlainText; font: Theme.labelLarge
        color: root.enabled ? root.contentColor : ColorExt.opacity38(Theme.scheme.onSurface)
        horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
}
