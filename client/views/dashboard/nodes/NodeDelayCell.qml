import QtQuick
import QtQuick.Templates as T
import Pelko
import Pelko.App

// A node's measured delay at the end of its row; a tap tests that node only.
T.AbstractButton {
    id: root
    required property NodeSelectionPageModel page
    required property string node
    // Off while its list slides out or waits beside the shown one.
    property bool heard: true
    readonly property NodeDelayState cell: NodeDelayState { page: root.page; node: root.node }
    readonly property bool spinning: cell.testing || cell.look === NodeDelayState.Running

    objectName: "nodeDelayCell"
    implicitWidth: Math.max(40, label.implicitWidth + 8)
    implicitHeight: 36
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    // The node, then what the cell shows of it: the delay, "Timeout", or
    // that a test runs.
    Accessible.name: L10n.testLatency + " " + root.node
                     + (root.spinning ? ", " + L10n.loading : label.visible ? ", " + label.text : "")
    Accessible.ignored: !visible || !heard
    onClicked: root.cell.test()
    Keys.onReturnPressed: root.cell.test()
    Keys.onEnterPressed: root.cell.test()
    Accessible.onPressAction: root.cell.test()

    background: Item {
        Rectangle { anchors.fill: parent; radius: 8; color: Theme.scheme.onSurface
                    opacity: root.down ? 0.10 : root.hovered ? 0.06 : 0 }
        FocusRing { control: root; controlRadius: 8 }
    }
    contentItem: contentBody
    Item {
        id: contentBody
        CommonCircleLoading {
            objectName: "nodeDelaySpinner"
            anchors.centerIn: parent
            width: 16; height: 16
            visible: root.spinning
        }
        Icon {
            objectName: "nodeDelayIcon"
            anchors.centerIn: parent
            visible: !root.spinning && root.cell.look === NodeDelayState.Untested
            name: "network_check"
            size: 20
            color: Theme.scheme.primary
        }
        Text {
            id: label
            objectName: "nodeDelayText"
            anchors.centerIn: parent
            visible: !root.spinning && root.cell.look !== NodeDelayState.Untested
            text: root.cell.look === NodeDelayState.Timeout ? L10n.timeoutLabel : root.cell.value + "ms"
            textFormat: Text.PlainText
            font.family: Theme.labelMedium.family
            font.pixelSize: Math.round(12 * Theme.textScaleFactor)
            font.weight: Font.DemiBold
            color: Theme.status.textFor(root.cell.color, Theme.scheme.isDark)
        }
    }
}
