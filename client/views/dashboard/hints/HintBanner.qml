import QtQuick
import Pelko

// The shape both dashboard banners share: a tinted card with an icon, one
// text and two buttons at its foot. It grows from and shrinks to nothing, so
// while hidden it takes no space.
Item {
    id: root
    property bool shown: false
    property string iconName: ""
    property string text: ""
    property color cardColor: "transparent"
    property color textColor: Theme.scheme.onSurface
    property string actionText: ""
    // Prefix of the buttons' object names.
    property string namePrefix: "hint"
    signal ignoreClicked()
    signal actionClicked()

    readonly property real openHeight: card.height + card.y
    implicitHeight: shown ? openHeight : 0
    implicitWidth: 320
    visible: implicitHeight > 0
    clip: true
    Behavior on implicitHeight {
        NumberAnimation { duration: 250; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeOutCubic }
    }

    Rectangle {
        id: card
        objectName: root.namePrefix + "Card"
        y: 10
        width: root.width
        height: content.implicitHeight + 24
        radius: 16
        color: root.cardColor

        Column {
            id: content
            x: 16
            y: 12
            width: parent.width - 32
            spacing: 8
            Row {
                width: parent.width
                spacing: 10
                Icon {
                    name: root.iconName
                    size: 18
                    color: root.textColor
                    y: 1
                }
                ReadText {
                    objectName: root.namePrefix + "Text"
                    width: parent.width - 28
                    text: root.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.bodyMedium
                    color: root.textColor
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 4
                TextButton {
                    objectName: root.namePrefix + "Ignore"
                    // The theme's primary fades into the tinted card.
                    contentColor: root.textColor
                    // The primary ring faded into the tinted card as well.
                    ringColor: root.textColor
                    text: L10n.ignore
                    Accessible.name: L10n.ignore
                    Accessible.ignored: !visible
                    onClicked: root.ignoreClicked()
                }
                FilledButton {
                    objectName: root.namePrefix + "Action"
                    tonal: true
                    ringColor: root.textColor
                    text: root.actionText
                    Accessible.name: root.actionText
                    Accessible.ignored: !visible
                    onClicked: root.actionClicked()
                }
            }
        }
    }
}
