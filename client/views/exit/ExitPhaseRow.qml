import QtQuick
import Pelko
import Pelko.App

// One phase line of the exit overlay: the step indicator (a turning ring
// until done, then a green disc with a check mark), 12 px and the label.
Row {
    id: row
    property int phase: ExitingView.Disconnecting
    // The line shown; the other one fades out.
    property bool active: true
    spacing: 12
    opacity: active ? 1 : 0
    Behavior on opacity {
        NumberAnimation {
            duration: 240
            easing.type: Easing.BezierSpline
            // Coming in eases out, going away eases in.
            easing.bezierCurve: row.active ? Curves.easeOut : [0.42, 0.0, 1.0, 1.0, 1, 1]
        }
    }

    Item {
        objectName: row.phase === ExitingView.Done ? "exit-done" : "exit-busy"
        width: 26
        height: 26
        anchors.verticalCenter: parent.verticalCenter
        ProgressRing {
            anchors.centerIn: parent
            visible: row.phase !== ExitingView.Done
            width: 22
            height: 22
            strokeWidth: 2
            color: Qt.rgba(1, 1, 1, 0.7)
        }
        Rectangle {
            anchors.fill: parent
            visible: row.phase === ExitingView.Done
            radius: 13
            color: "#22C55E"
            Icon {
                anchors.centerIn: parent
                name: "check"
                size: 18
                color: "white"
            }
        }
    }
    Text {
        objectName: "exitingPhaseLabel"
        anchors.verticalCenter: parent.verticalCenter
        text: row.phase === ExitingView.Disconnecting ? L10n.exitingDisconnecting
            : row.phase === ExitingView.RestoringNetwork ? L10n.exitingRestoringNetwork : L10n.exitingBye
        textFormat: Text.PlainText
        color: Qt.rgba(1, 1, 1, 0.7)
        // 14.5 logical pixels: pixel sizes are whole, point sizes are not (96 per inch).
        font.pointSize: 14.5 * 72 / 96
        font.weight: Font.Medium
    }
}
