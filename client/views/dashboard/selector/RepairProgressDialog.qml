import QtQuick
import Pelko
import Pelko.App

// Shown, not dismissible, while the connection repair runs.
Rectangle {
    id: root
    objectName: "repairProgressDialog"
    required property string text
    signal done(var result)
    Accessible.role: Accessible.Dialog
    Accessible.name: text
    Accessible.ignored: !visible
    radius: 28
    color: Theme.scheme.surfaceContainerHigh
    implicitWidth: row.implicitWidth + 48
    implicitHeight: row.implicitHeight + 48
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 16
        ProgressRing {
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            strokeWidth: 2.5
            color: Theme.scheme.primary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            textFormat: Text.PlainText
            font: Theme.bodyLarge
            color: Theme.scheme.onSurface
        }
    }
}
