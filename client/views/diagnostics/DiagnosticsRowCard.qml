import QtQuick
import Pelko
import Pelko.App

// One check of the diagnostics page: the state's icon, the title, the detail
// in the state's colour, and the fix at the end while the page is idle.
Rectangle {
    id: card
    // The row's map: key, title, state, detail, fixLabel.
    required property var row
    // False hides the fix (a run, fix or repair is under way).
    property bool fixShown: true
    signal fixPressed(string key)
    objectName: "diagRow_" + row.key
    readonly property color tone: row.state === "ok" ? Theme.status.liveText
                                : row.state === "warn" ? Theme.status.warningText
                                : row.state === "fail" ? Theme.status.failureText
                                : Theme.scheme.onSurfaceVariant
    height: Math.max(56, texts.implicitHeight + 24)
    radius: 12
    color: Theme.scheme.surfaceContainerLow
    Accessible.role: Accessible.StaticText
    Accessible.name: row.title + (row.detail ? ", " + row.detail : "")

    Item {
        id: mark
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 22
        height: 22
        ProgressRing {
            objectName: "diagChecking_" + card.row.key
            anchors.fill: parent
            anchors.margins: 2
            visible: card.row.state === "checking"
            strokeWidth: 2
            color: card.tone
        }
        Icon {
            anchors.centerIn: parent
            visible: card.row.state !== "checking"
            name: card.row.state === "ok" ? "check_circle"
                : card.row.state === "warn" ? "error_outline"
                : card.row.state === "fail" ? "cancel"
                : "remove_circle_outline"
            size: 22
            color: card.tone
        }
    }
    Column {
        id: texts
        anchors.left: mark.right
        anchors.leftMargin: 14
        anchors.right: fix.visible ? fix.left : parent.right
        anchors.rightMargin: fix.visible ? 8 : 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            width: parent.width
            text: card.row.title
            textFormat: Text.PlainText
            // Beside the icon in either direction, whatever the text's own.
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
            font: Theme.titleSmall
            color: Theme.scheme.onSurface
        }
        Text {
            objectName: "diagDetail_" + card.row.key
            width: parent.width
            visible: card.row.detail !== ""
            text: card.row.detail
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            font: Theme.bodySmall
            color: card.tone
        }
    }
    TextButton {
        id: fix
        objectName: "diagFix_" + card.row.key
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        visible: card.fixShown && card.row.fixLabel !== ""
        text: card.row.fixLabel
        onClicked: card.fixPressed(card.row.key)
    }
}
