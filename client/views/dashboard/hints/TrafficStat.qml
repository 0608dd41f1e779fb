import QtQuick
import Pelko

// One direction of the traffic bar: the rate, and the total under it.
// The interface font draws its figures at one width, so the digits that
// change every second do not move the text around.
Item {
    id: root
    property bool up: true
    property string rate: ""
    property string total: ""
    property color accent: Theme.status.progress
    property bool alignEnd: false
    implicitWidth: Math.max(rateRow.implicitWidth, totalText.implicitWidth)
    implicitHeight: rateRow.implicitHeight + 2 + totalText.implicitHeight

    Row {
        id: rateRow
        // Anchored, so it mirrors with the reading direction.
        anchors.left: root.alignEnd ? undefined : parent.left
        anchors.right: root.alignEnd ? parent.right : undefined
        width: Math.min(implicitWidth, root.width)
        spacing: 5
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: root.up ? "arrow_upward" : "arrow_downward"
            size: 15
            color: root.accent
        }
        Text {
            objectName: root.up ? "upRate" : "downRate"
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: (root.up ? L10n.upload : L10n.download) + " " + text
            Accessible.ignored: !visible
            Accessible.readOnly: true
            width: Math.min(implicitWidth, root.width - 20)
            text: root.rate
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Theme.titleSmall.family
            font.pixelSize: Theme.titleSmall.pixelSize
            font.letterSpacing: Theme.titleSmall.letterSpacing
            font.weight: Font.Bold
            color: Theme.scheme.onSurface
        }
    }
    Text {
        id: totalText
        objectName: root.up ? "upTotal" : "downTotal"
        Accessible.role: Accessible.StaticText
        Accessible.name: (root.up ? L10n.upload : L10n.download) + " " + text
        Accessible.ignored: !visible
        Accessible.readOnly: true
        y: rateRow.height + 2
        width: root.width
        horizontalAlignment: root.alignEnd ? Text.AlignRight : Text.AlignLeft
        text: L10n.totalLabel + " " + root.total
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font: Theme.labelSmall
        color: Theme.scheme.onSurfaceVariant
    }
}
