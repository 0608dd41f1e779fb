import QtQuick
import Pelko

// Title row of a card: optional icon, the label (cut with a tooltip), actions.
Item {
    id: root
    property var info: null
    // A pressable card already says its label as its own name.
    property bool labelHeard: true
    property alias actions: actionsRow.data
    readonly property real inset: 16 * Theme.mApFactor
    property real bottomInset: inset
    readonly property real verticalTrim: actions.length > 0 ? 8 * Theme.mApFactor : 0
    implicitHeight: row.implicitHeight + Math.max(0, inset - verticalTrim) + Math.max(0, bottomInset - verticalTrim)
    implicitWidth: row.implicitWidth + 2 * inset

    Row {
        id: row
        x: root.inset
        y: Math.max(0, root.inset - root.verticalTrim)
        width: root.width - 2 * root.inset
        spacing: 8
        Icon {
            visible: !!(root.info && root.info.iconData)
            name: root.info && root.info.iconData ? root.info.iconData : ""
            color: Theme.scheme.onSurfaceVariant
            anchors.verticalCenter: parent.verticalCenter
        }
        TooltipText {
            width: row.width - (actionsBox.visible ? actionsBox.width + 8 : 0)
                   - (parent.children[0].visible ? parent.children[0].width + 8 : 0)
            text: root.info ? root.info.label : ""
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible || !root.labelHeard
            font: Theme.titleSmall
            color: Theme.scheme.onSurfaceVariant
            anchors.verticalCenter: parent.verticalCenter
        }
        Item {
            id: actionsBox
            visible: root.actions.length > 0
            height: (Theme.measure ? Theme.measure.titleSmallHeight : 20) + 16 * Theme.apFactor
            width: actionsRow.implicitWidth
            Row { id: actionsRow; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter }
        }
    }
}
