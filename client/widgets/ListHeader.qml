import QtQuick
import Pelko

// The title of a group of list rows, with optional actions on the right.
Item {
    id: root
    property string title: ""
    default property alias actions: actionsRow.data
    // 16 left, 24 top, 8 right, 8 bottom, shrinking with a small text scale.
    property real leftInset: 16 * Theme.mApFactor
    property real topInset: 24 * Theme.mApFactor
    property real rightInset: 8 * Theme.mApFactor
    property real bottomInset: 8 * Theme.mApFactor

    implicitWidth: leftInset + titleText.implicitWidth + actionsRow.implicitWidth + rightInset
    implicitHeight: topInset + Math.max(titleText.implicitHeight, actionsRow.implicitHeight) + bottomInset

    ReadText {
        id: titleText
        objectName: "listHeaderTitle"
        anchors.left: parent.left
        anchors.leftMargin: root.leftInset
        y: root.topInset + (root.height - root.topInset - root.bottomInset - height) / 2
        width: root.width - root.rightInset - actionsRow.width - root.leftInset
        text: root.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: Theme.labelLarge.pixelSize
        font.letterSpacing: Theme.labelLarge.letterSpacing
        font.weight: 600
        color: ColorExt.opacity80(Theme.scheme.onSurfaceVariant)
    }
    GenActions {
        id: actionsRow
        objectName: "listHeaderActions"
        anchors.right: parent.right
        anchors.rightMargin: root.rightInset
        y: root.topInset + (root.height - root.topInset - root.bottomInset - height) / 2
    }
}
