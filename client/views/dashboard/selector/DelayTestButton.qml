import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Pelko
import Pelko.App

// Measures the latency of the node the selector names. A different node
// clears the shown result.
T.AbstractButton {
    id: root
    objectName: "delayTestButton"
    required property NodeDelayTester tester
    required property string node
    readonly property bool busy: tester.busy
    readonly property bool hasResult: tester.hasResult

    onNodeChanged: tester.node = node
    Component.onCompleted: tester.node = node
    enabled: !busy
    focusPolicy: Qt.StrongFocus
    implicitWidth: busy || !hasResult ? 40 : Math.max(40, metrics.advanceWidth + 12)
    implicitHeight: busy || !hasResult ? 40 : 36
    Accessible.role: Accessible.Button
    Accessible.name: hasResult ? tester.resultText : L10n.testLatency
    Accessible.ignored: !visible
    ToolTip.visible: hovered && !busy && !hasResult
    ToolTip.text: L10n.testLatency
    ToolTip.delay: 500
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    Accessible.onPressAction: if (root.enabled) root.clicked()
    Keys.onSpacePressed: root.clicked()
    onClicked: if (!busy) tester.test()

    TextMetrics {
        id: metrics
        font.family: Theme.labelLarge.family
        font.pixelSize: 12
        font.weight: 600
        text: root.tester.resultText
    }
    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: root.hasResult ? 8 : width / 2
            color: root.hasResult ? root.tester.resultColor : Theme.scheme.primary
            opacity: root.busy ? 0 : root.down ? 0.1 : root.hovered ? 0.08 : 0
        }
        FocusRing { control: root; controlRadius: root.hasResult ? 8 : width / 2 }
    }
    contentItem: Item {
        ProgressRing {
            objectName: "delaySpinner"
            anchors.centerIn: parent
            visible: root.busy
            width: 18
            height: 18
            strokeWidth: 2
            color: Theme.scheme.primary
        }
        Icon {
            objectName: "delayIcon"
            anchors.centerIn: parent
            visible: !root.busy && !root.hasResult
            name: "network_check"
            size: 22
            color: Theme.scheme.primary
        }
        Text {
            objectName: "delayResult"
            anchors.centerIn: parent
            visible: !root.busy && root.hasResult
            text: root.tester.resultText
            textFormat: Text.PlainText
            font.family: Theme.labelLarge.family
            font.pixelSize: 12
            font.weight: 600
            color: Theme.status.textFor(root.tester.resultColor, Theme.scheme.isDark)
        }
    }
}
