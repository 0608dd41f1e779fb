import QtQuick
import Pelko

// A selectable rule row: a filled card pressed as a whole, with a circular
// checkbox that toggles the selection on its own.
Item {
    id: root
    property bool isSelected: false
    property string title: ""
    property var selectedAction: null   // the checkbox
    property var pressAction: null      // the card
    implicitWidth: 320
    implicitHeight: card.implicitHeight + 8

    CommonCard {
        id: card
        objectName: "selectedListCard"
        x: 16; y: 4
        width: root.width - 32
        type: "filled"
        cornerRadius: 18
        isSelected: root.isSelected
        pressAction: root.pressAction
        implicitHeight: Math.max((Theme.measure ? Theme.measure.bodyMediumHeight : 20) + 32,
                                 Math.max(titleText.implicitHeight, 24) + 2 * 12)
        Item {
            width: card.width
            height: card.height
            Text {
                id: titleText
                objectName: "selectedListTitle"
                anchors.left: parent.left
                anchors.leftMargin: 16
                width: parent.width - 16 - check.width - 16 - 16
                anchors.verticalCenter: parent.verticalCenter
                text: root.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.bodyLarge
                color: card.foregroundColor
            }
            Item {
                id: check
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 24; height: 24
                CommonCheckBox {
                    objectName: "selectedListCheck"
                    anchors.fill: parent
                    value: root.isSelected
                    onChanged: if (root.selectedAction) root.selectedAction.call(root)
                }
            }
        }
    }
}
