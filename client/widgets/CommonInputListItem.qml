import QtQuick
import Pelko

// One row of a rounded group: consecutive rows share one outline whose top
// corners round on the first row and bottom corners on the last, with hairline
// separators between rows. The copy drawn while dragging is a plain rectangle.
Item {
    id: root
    property bool isDecorator: false
    property bool isFirst: false
    property bool isLast: false
    property string title: ""
    property Component trailing
    // Items to show in the trailing slot (beside a `trailing` component's).
    default property alias trailingContent: trailingBox.data
    property bool isSelected: false
    property var pressAction: null
    property var holdAction: null
    implicitWidth: 320
    implicitHeight: Math.max(48, titleText.implicitHeight, trailingBox.height) + 2 * 14

    readonly property real topRadius: !isDecorator && isFirst ? 24 : 0
    readonly property real bottomRadius: !isDecorator && isLast ? 24 : 0

    // The card's own outline is the group's: its content is inset well inside
    // the rounded corners, so the outline alone does the clipping.
    Item {
        anchors.fill: parent
        CommonCard {
            id: card
            objectName: "inputListCard"
            width: root.width
            height: root.height
            type: "filled"
            cornerRadius: 0
            topLeftRadius: root.topRadius; topRightRadius: root.topRadius
            bottomLeftRadius: root.bottomRadius; bottomRightRadius: root.bottomRadius
            isSelected: root.isSelected
            pressAction: root.pressAction
            holdAction: root.holdAction
            accessibleName: root.title
            Item {
                width: card.width
                height: card.height
                Text {
                    id: titleText
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    width: parent.width - 16 - trailingBox.width - 16 - 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.bodyLarge
                    color: card.foregroundColor
                }
                Row {
                    id: trailingBox
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    Loader {
                        id: trailingLoader
                        anchors.verticalCenter: parent.verticalCenter
                        sourceComponent: root.trailing
                    }
                }
                Rectangle {
                    objectName: "inputListDivider"
                    visible: !root.isDecorator && !root.isLast
                    x: 14
                    y: parent.height - height
                    width: parent.width - 28
                    height: 1
                    color: Theme.scheme.outlineVariant
                }
            }
        }
    }
}
