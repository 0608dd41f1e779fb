import QtQuick
import Pelko
import Pelko.App

// What the root view shows while the boot decision runs: the splash's
// background and column, with a progress ring in place of its indicator.
Rectangle {
    id: root
    objectName: "bootLoadingView"
    color: "#0E1116"
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Column {
        objectName: "bootColumn"
        anchors.centerIn: parent
        spacing: 0

        AppIcon {
            objectName: "bootIcon"
            width: 96
            height: 96
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Item { width: 1; height: 22 }
        Text {
            objectName: "bootBrand"
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.appBrand
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            color: "white"
            font.pixelSize: 20
            font.bold: true
            font.letterSpacing: 0.3
        }
        Item { width: 1; height: 30 }
        ProgressRing {
            objectName: "bootProgress"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 24
            height: 24
            strokeWidth: 2
            color: Qt.rgba(1, 1, 1, 0.7)
        }
    }
}
