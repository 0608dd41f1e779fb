import QtQuick
import Pelko
import Pelko.App

// Hides the first frames: fully shown for 1.1 s, fading out over 0.45 s, gone
// at 1.6 s. It lets every pointer event through to what lies beneath.
Item {
    id: root
    objectName: "bootSplash"
    property bool shown: true
    property bool present: true
    // Moves the centred column down, so it lies exactly over the boot view's
    // beneath it: while the splash fades the two never show doubled.
    property real columnOffset: 0
    // Whether its column may be made (see below).
    property bool columnReady: true

    Timer { interval: 1100; running: true; onTriggered: root.shown = false }
    Timer { interval: 1600; running: true; onTriggered: root.present = false }

    Rectangle {
        objectName: "bootSplashLayer"
        anchors.fill: parent
        visible: root.present
        color: "#0E1116"
        opacity: root.shown ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: 450; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeOut }
        }
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        // The first frame shows the background alone, and so do those after
        // it until the fonts are in: the brand would hold them until Qt has
        // read every installed font and loaded its own font engine, and the
        // icon and the ring without it would sit half a line lower and jump
        // once it came.
        Loader {
            objectName: "bootSplashContent"
            anchors.centerIn: parent
            anchors.verticalCenterOffset: root.columnOffset
            active: root.columnReady
            sourceComponent: Component {
                Column {
                    objectName: "bootSplashColumn"
                    Item {
                        objectName: "bootSplashIcon"
                        width: 96
                        height: 96
                        anchors.horizontalCenter: parent.horizontalCenter
                        Rectangle {
                            // The shadow: black at 35 %, 12 down, softened.
                            x: 0; y: 12; width: 96; height: 96; radius: 48
                            color: Qt.rgba(0, 0, 0, 0.35)
                        }
                        AppIcon { anchors.fill: parent }
                    }
                    Item { width: 1; height: 22 }
                    ReadText {
                        objectName: "bootSplashBrand"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: L10n.appBrand
                        color: "white"
                        font.pixelSize: 20
                        font.bold: true
                        font.letterSpacing: 0.3
                    }
                    Item { width: 1; height: 30 }
                    ProgressRing {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 24
                        height: 24
                        strokeWidth: 2
                        color: Qt.rgba(1, 1, 1, 0.7)
                    }
                }
            }
        }
    }
}
