import QtQuick
import Pelko
import Pelko.App

// The exit overlay: the whole window on a dark surface, the brand and a line
// that tells which step of the way out is running. It only follows `phase`
// and `shown`; the exit sequence moves both.
Item {
    id: root
    objectName: "exitingView"
    // The steps of the way out, in the order of the exit sequence's phases.
    enum Phase { Disconnecting, RestoringNetwork, Done }
    property int phase: ExitingView.Disconnecting
    property bool shown: false
    anchors.fill: parent

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    opacity: shown ? 1 : 0
    Behavior on opacity {
        NumberAnimation { duration: 280; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeOut }
    }

    // Nothing under the overlay can be reached, also while it fades.
    MouseArea {
        objectName: "exitingInputShield"
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => { wheel.accepted = true }
    }

    Rectangle {
        anchors.fill: parent
        color: "#0E1116"
        Behavior on color { ColorAnimation { duration: 200 } }
    }

    Column {
        anchors.centerIn: parent
        spacing: 0

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 96
            height: 96
            // The picture's shadow: black at 35 %, 12 px down, blur 28.
            Canvas {
                x: -48
                y: -48
                width: 192
                height: 192
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.shadowColor = Qt.rgba(0, 0, 0, 0.35)
                    ctx.shadowBlur = 28
                    ctx.shadowOffsetY = 12
                    ctx.fillStyle = "#0E1116"
                    ctx.beginPath()
                    ctx.arc(96, 96, 47, 0, Math.PI * 2)
                    ctx.fill()
                }
            }
            AppIcon {
                objectName: "exitingIcon"
                anchors.fill: parent
            }
        }
        Item { width: 1; height: 22 }
        Text {
            objectName: "exitingBrand"
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.appBrand
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            color: "white"
            font.pixelSize: 20
            font.weight: Font.Bold
            font.letterSpacing: 0.3
        }
        Item { width: 1; height: 34 }

        // The phase line; a new phase cross-fades the old line out and the new in.
        Item {
            id: line
            objectName: "exitingPhaseLine"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.max(first.opacity > 0 ? first.implicitWidth : 0, second.opacity > 0 ? second.implicitWidth : 0)
            height: 26
            property bool firstShown: true
            Connections {
                target: root
                function onPhaseChanged() {
                    if (line.firstShown) second.phase = root.phase
                    else first.phase = root.phase
                    line.firstShown = !line.firstShown
                }
            }
            ExitPhaseRow {
                id: first
                objectName: "exitingPhaseA"
                anchors.centerIn: parent
                phase: root.phase
                active: line.firstShown
            }
            ExitPhaseRow {
                id: second
                objectName: "exitingPhaseB"
                anchors.centerIn: parent
                active: !line.firstShown
            }
        }
    }
}
