import QtQuick
import Pelko
import Pelko.App

// One added rule: its text in the code face and, at the end, the check box of
// the selection. A tap on the row edits the rule.
CommonCard {
    id: row
    property string value: ""
    property bool selected: false
    // function(): the check box was pressed.
    property var selectAction: null
    // function(): the row was tapped.
    property var editAction: null
    objectName: "ruleItem_" + value
    type: "plain"
    isSelected: selected
    accessibleName: value
    implicitHeight: Math.max(ruleText.implicitHeight + 24, 56)
    pressAction: function () { if (row.editAction) row.editAction.call(row) }

    Text {
        id: ruleText
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: check.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignLeft
        text: row.value
        textFormat: Text.PlainText
        wrapMode: Text.WrapAnywhere
        font.family: "JetBrains Mono"
        font.pixelSize: Theme.bodyMedium.pixelSize
        color: row.foregroundColor
    }
    CommonCheckBox {
        id: check
        objectName: "ruleCheck"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        value: row.selected
        accessibleName: row.value
        onChanged: if (row.selectAction) row.selectAction.call(row)
    }
}
