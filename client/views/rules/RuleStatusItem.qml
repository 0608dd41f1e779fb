import QtQuick
import Pelko
import Pelko.App

// One global rule: its text in the code face and a switch at the end. The
// switch reports its new position; a tap elsewhere on the row asks for the
// opposite of the shown one.
CommonCard {
    id: row
    property string value: ""
    property bool enabledFlag: true
    // function(bool): the wanted position.
    property var changeAction: null
    objectName: "ruleStatusItem_" + value
    type: "plain"
    accessibleName: value
    implicitHeight: Math.max(ruleText.implicitHeight + 24, 56)
    pressAction: function () { if (row.changeAction) row.changeAction.call(row, !row.enabledFlag) }

    Text {
        id: ruleText
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: toggle.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignLeft
        text: row.value
        textFormat: Text.PlainText
        wrapMode: Text.WrapAnywhere
        font.family: "JetBrains Mono"
        font.pixelSize: Theme.bodyMedium.pixelSize
        color: Theme.scheme.onSurface
    }
    CommonSwitch {
        id: toggle
        objectName: "ruleSwitch"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        value: row.enabledFlag
        accessibleName: row.value
        onToggledTo: (on) => { if (row.changeAction) row.changeAction.call(row, on) }
    }
}
