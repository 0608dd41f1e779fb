import QtQuick
import Pelko
import Pelko.App

// One check of the connection details: its state, a line to the next check,
// its name with why it warned or failed, and its repair button.
Item {
    id: row
    required property int index
    required property string label
    required property int status  // pending, running, ok, warn, fail
    required property string subText
    required property string repairLabel
    required property bool last
    signal repairClicked(int index)

    readonly property bool pending: status === ConnectFlowSheetModel.Pending
    readonly property color statusColor: status === ConnectFlowSheetModel.Fail ? Theme.scheme.error
                                       : status === ConnectFlowSheetModel.Warn ? Theme.status.warningText
                                       : Qt.rgba(Theme.scheme.onSurfaceVariant.r, Theme.scheme.onSurfaceVariant.g,
                                                 Theme.scheme.onSurfaceVariant.b, 0.7)

    objectName: "connectFlowStep" + index
    implicitHeight: Math.max(rail.height, texts.implicitHeight + (last ? 4 : 8))

    Column {
        id: rail
        anchors.left: parent.left
        width: 20
        Item {
            objectName: "stepStatusIcon"
            width: 20
            height: 20
            Rectangle {
                anchors.centerIn: parent
                visible: row.status === ConnectFlowSheetModel.Pending
                width: 7
                height: 7
                radius: 3.5
                color: Theme.scheme.outlineVariant
            }
            ProgressRing {
                anchors.centerIn: parent
                visible: row.status === ConnectFlowSheetModel.Running
                width: 18
                height: 18
                strokeWidth: 2
                color: Theme.status.progress
            }
            Icon {
                anchors.centerIn: parent
                visible: row.status >= 2
                size: 20
                name: row.status === ConnectFlowSheetModel.Ok ? "check_circle"
                      : row.status === ConnectFlowSheetModel.Warn ? "error" : "cancel"
                color: row.status === ConnectFlowSheetModel.Ok ? Theme.status.live
                       : row.status === ConnectFlowSheetModel.Warn ? Theme.status.warning : Theme.scheme.error
            }
        }
        Item {
            width: 20
            height: row.last ? 0 : line.height + 6
            Rectangle {
                id: line
                objectName: "stepConnector"
                visible: !row.last
                anchors.horizontalCenter: parent.horizontalCenter
                y: 3
                width: 2
                height: row.subText.length > 0 ? 32 : 18
                color: row.status === ConnectFlowSheetModel.Ok
                       ? Qt.rgba(0x22 / 255, 0xB5 / 255, 0x73 / 255, 0.35)
                       : Qt.rgba(Theme.scheme.outlineVariant.r, Theme.scheme.outlineVariant.g,
                                 Theme.scheme.outlineVariant.b, 0.4)
            }
        }
    }

    Column {
        id: texts
        anchors.left: parent.left
        anchors.leftMargin: 20 + 12
        width: row.width - anchors.leftMargin - (repair.visible ? repair.width + 8 : 0)
        ReadText {
            objectName: "stepLabel"
            width: parent.width
            text: row.label
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.bodyMedium.family
            font.pixelSize: Theme.bodyMedium.pixelSize
            font.weight: 500
            color: row.pending ? Qt.rgba(Theme.scheme.onSurfaceVariant.r, Theme.scheme.onSurfaceVariant.g,
                                         Theme.scheme.onSurfaceVariant.b, 0.45)
                               : Theme.scheme.onSurface
        }
        ReadText {
            objectName: "stepSubText"
            visible: row.subText.length > 0
            width: parent.width
            text: row.subText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.bodySmall
            color: row.statusColor
        }
    }

    CommonMinFilledButtonTheme {
        id: repair
        visible: row.repairLabel.length > 0
        anchors.right: parent.right
        y: Math.max(0, (texts.implicitHeight - height) / 2)
        FilledButton {
            objectName: "stepRepair"
            tonal: true
            text: row.repairLabel
            Accessible.name: row.repairLabel
            Accessible.ignored: !visible
            contentItem: Text {
                text: row.repairLabel
                textFormat: Text.PlainText
                font.family: Theme.labelSmall.family
                font.pixelSize: Theme.labelSmall.pixelSize
                font.weight: 600
                color: Theme.scheme.onSecondaryContainer
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: row.repairClicked(row.index)
        }
    }
}
