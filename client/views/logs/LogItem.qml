pragma ComponentBehavior: Bound
import QtQuick
import Pelko

// One log record: its payload, selectable and coloured by level, and below
// it the level as a chip that adds a keyword, with the time at the end.
Item {
    id: root
    required property string payload
    required property string level
    required property string dateTime
    // The level's colour; undefined for info, which takes the text colour.
    required property var tint
    signal keywordPicked(string name)
    objectName: "logRow"
    // A row the list keeps for reuse (filtered out or scrolled away) stays in
    // the window where live rows are, only culled from the picture: hidden,
    // its record, chip and time leave the reader's tree as well.
    property bool pooled: false
    visible: !pooled
    ListView.onPooled: pooled = true
    ListView.onReused: pooled = false
    implicitHeight: 12 + payloadText.height + 16 + chip.height + 12

    TextEdit {
        id: payloadText
        objectName: "logPayload"
        x: 16
        y: 12
        width: root.width - 32
        text: root.payload
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        horizontalAlignment: TextEdit.AlignLeft
        font: Theme.bodyLarge
        color: root.tint !== undefined ? root.tint : Theme.scheme.onSurface
        selectionColor: Theme.scheme.primaryContainer
        selectedTextColor: Theme.scheme.onPrimaryContainer
        // The record itself, not only its level chip, is what a reader hears.
        Accessible.name: text
        Accessible.description: root.level + " · " + root.dateTime
        Accessible.ignored: !visible
    }
    CommonChip {
        id: chip
        objectName: "levelChip_" + root.level
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.top: payloadText.bottom
        anchors.topMargin: 16
        label: root.level
        onChipPressed: root.keywordPicked(root.level)
    }
    Text {
        objectName: "logTime"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: chip.verticalCenter
        text: root.dateTime
        textFormat: Text.PlainText
        font: Theme.bodySmall
        color: ColorExt.opacity80(Theme.scheme.onSurface)
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
    }
}
