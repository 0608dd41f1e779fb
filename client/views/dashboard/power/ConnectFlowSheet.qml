pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// The connection details: every check of the current attempt, step by step,
// with Re-check and Confirm. One file for both forms: the dialog of a wide
// window and the bottom sheet of a narrow one. It follows the model live and
// closes itself when the model asks (before picking another node).
Item {
    id: root
    // "bottomSheet" when shown as a bottom sheet; anything else is the dialog.
    property string sheetType: "dialog"
    property ConnectFlowSheetModel model: null
    signal done(var result)

    readonly property bool sheetForm: sheetType === "bottomSheet"
    readonly property real viewHeight: root.Window.height > 0 ? root.Window.height : 760
    readonly property real contentWidth: sheetForm ? width - 48 : 400

    objectName: sheetForm ? "connectFlowSheet" : "connectFlowDialog"
    implicitWidth: sheetForm ? 360 : 400 + 48
    implicitHeight: layout.implicitHeight
    Accessible.role: Accessible.Dialog
    Accessible.name: L10n.connDetailTitle
    Accessible.ignored: !visible
    Keys.onEscapePressed: root.done(undefined)

    Connections {
        target: root.model
        function onCloseRequested() { root.done(undefined) }
    }

    Rectangle {
        anchors.fill: parent
        visible: !root.sheetForm
        radius: 28
        color: Theme.scheme.surfaceContainerHigh
    }

    Column {
        id: layout
        x: 24
        width: root.contentWidth
        topPadding: root.sheetForm ? 16 : 24
        bottomPadding: root.sheetForm ? 16 : 20

        Rectangle {
            objectName: "connectFlowHandle"
            visible: root.sheetForm
            anchors.horizontalCenter: parent.horizontalCenter
            width: 32
            height: 4
            radius: 2
            color: Theme.scheme.onSurfaceVariant
        }
        Item { width: 1; height: root.sheetForm ? 20 : 0 }
        Text {
            objectName: "connectFlowTitle"
            width: parent.width
            text: L10n.connDetailTitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: root.sheetForm ? Theme.titleLarge.family : Theme.headlineSmall.family
            font.pixelSize: root.sheetForm ? Theme.titleLarge.pixelSize : Theme.headlineSmall.pixelSize
            font.weight: root.sheetForm ? 600 : Theme.headlineSmall.weight
            color: Theme.scheme.onSurface
        }
        Item { width: 1; height: 16 }

        Flickable {
            id: scroller
            objectName: "connectFlowSteps"
            width: parent.width
            height: Math.min(contentHeight, root.sheetForm ? root.viewHeight * 0.58 : root.viewHeight - 220)
            contentWidth: width
            contentHeight: steps.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: steps
                width: scroller.width

                ReadText {
                    objectName: "connectFlowEmpty"
                    visible: !root.model || root.model.empty
                    text: L10n.notConnected
                    textFormat: Text.PlainText
                    font: Theme.bodyMedium
                    color: Theme.scheme.onSurfaceVariant
                }
                Rectangle {
                    objectName: "connectFlowAutoRepaired"
                    visible: !!root.model && root.model.autoRepaired
                    width: chipRow.implicitWidth + 20
                    height: chipRow.implicitHeight + 10
                    radius: UiGeometry.pillRadius(height, Screen.devicePixelRatio)
                    color: Qt.rgba(0x22 / 255, 0xB5 / 255, 0x73 / 255, 0.12)
                    Row {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: 6
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "auto_fix_high"
                            size: 14
                            color: Theme.status.live
                        }
                        ReadText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: L10n.connAutoRepaired
                            textFormat: Text.PlainText
                            font.family: Theme.labelSmall.family
                            font.pixelSize: Theme.labelSmall.pixelSize
                            font.weight: 600
                            color: Theme.status.liveText
                        }
                    }
                }
                Item {
                    visible: !!root.model && root.model.autoRepaired
                    width: 1
                    height: 10
                }
                Repeater {
                    model: root.model
                    delegate: ConnectFlowStepRow {
                        width: scroller.width
                        onRepairClicked: index => root.model.repair(index)
                    }
                }
            }
        }

        Item { width: 1; height: 16 }
        Item {
            width: parent.width
            height: Math.max(recheck.implicitHeight, confirm.implicitHeight)
            TextButton {
                id: recheck
                objectName: "connectFlowRecheck"
                anchors.left: parent.left
                text: L10n.connRecheck
                Accessible.name: L10n.connRecheck
                Accessible.ignored: !visible
                contentItem: Row {
                    spacing: 6
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "refresh"
                        size: 18
                        color: Theme.scheme.primary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.connRecheck
                        textFormat: Text.PlainText
                        font: Theme.labelLarge
                        color: Theme.scheme.primary
                    }
                }
                onClicked: if (root.model) root.model.recheck()
            }
            TextButton {
                id: confirm
                objectName: "connectFlowConfirm"
                anchors.right: parent.right
                text: L10n.confirm
                Accessible.name: L10n.confirm
                Accessible.ignored: !visible
                onClicked: root.done(undefined)
            }
        }
    }
}
