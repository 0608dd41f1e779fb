import QtQuick
import QtQuick.Templates as T
import Pelko
import Pelko.App

// The traffic-reset block at the foot of the traffic card: the request
// button, or the state of the request the user made. Nothing below 90 %.
Item {
    id: block
    objectName: "trafficReset"
    required property TrafficResetModel model
    required property real ratio
    readonly property string kind: model ? model.state : ""
    readonly property color tone: kind === "approved" ? Theme.scheme.primary
                                : kind === "rejected" ? Theme.scheme.error : Theme.scheme.tertiary
    implicitHeight: kind === "" ? 0 : kind === "request" ? button.implicitHeight : box.implicitHeight
    visible: kind !== ""

    // The account page drew the block anew.
    onRatioChanged: if (model) model.show(ratio)
    Component.onCompleted: if (model) model.show(ratio)

    readonly property Component confirmDialog: Qt.createComponent("qrc:/qt/qml/Pelko/ConfirmDialog.qml")
    function confirmSubmit() {
        const host = ViewContext.dialogHostFor(block) as DialogHost
        if (!host) return
        host.showCommonDialog(block.confirmDialog,
                              { title: L10n.trafficResetRequest, message: L10n.trafficResetConfirm },
                              function (result) { if (result === true && block.model) block.model.submit() })
    }
    Connections {
        target: block.model
        function onNotify(text: string) { ViewContext.showNotifier(block, text) }
    }

    T.Button {
        id: button
        objectName: "trafficResetRequest"
        visible: block.kind === "request"
        width: block.width
        implicitHeight: 44
        enabled: block.model && !block.model.submitting
        text: L10n.trafficResetRequest
        Accessible.name: text
        Accessible.ignored: !visible
        Keys.onReturnPressed: button.clicked()
        Keys.onEnterPressed: button.clicked()
        Accessible.onPressAction: if (button.enabled) button.clicked()
        onClicked: block.confirmSubmit()
        background: Rectangle {
            radius: 22
            color: button.down ? ColorExt.opacity10(Theme.scheme.primary) : "transparent"
            border.width: 1
            border.color: Theme.scheme.outline
            FocusRing { control: button; controlRadius: 22 }
        }
        contentItem: Item {
            Row {
                anchors.centerIn: parent
                spacing: 8
                Item {
                    width: 18
                    height: 18
                    anchors.verticalCenter: parent.verticalCenter
                    Icon {
                        anchors.fill: parent
                        visible: !(block.model && block.model.submitting)
                        name: "restart_alt"
                        size: 18
                        color: Theme.scheme.primary
                    }
                    CommonCircleLoading {
                        objectName: "trafficResetBusy"
                        anchors.fill: parent
                        visible: block.model !== null && block.model.submitting
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: button.text
                    textFormat: Text.PlainText
                    font: Theme.labelLarge
                    color: button.enabled ? Theme.scheme.primary : ColorExt.opacity38(Theme.scheme.onSurface)
                }
            }
        }
    }

    Rectangle {
        id: box
        objectName: "trafficResetStatus"
        visible: block.kind !== "" && block.kind !== "request"
        width: block.width
        implicitHeight: boxRow.implicitHeight + 24
        radius: 12
        color: Qt.rgba(block.tone.r, block.tone.g, block.tone.b, 0.08)
        Row {
            id: boxRow
            x: 12
            y: 12
            width: box.width - 24
            spacing: 10
            Icon {
                name: block.kind === "pending" ? "hourglass_empty"
                    : block.kind === "approved" ? "check_circle" : "block"
                size: 20
                color: block.tone
            }
            Column {
                width: parent.width - 30
                spacing: 2
                ReadText {
                    objectName: "trafficResetTitle"
                    width: parent.width
                    text: block.model ? block.model.title : ""
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Theme.bodySmall.family
                    font.pixelSize: Theme.bodySmall.pixelSize
                    font.weight: Font.DemiBold
                    color: block.tone
                }
                ReadText {
                    objectName: "trafficResetDetail"
                    width: parent.width
                    visible: text !== ""
                    text: block.model ? block.model.detail : ""
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.bodySmall
                    color: Theme.scheme.onSurfaceVariant
                }
            }
        }
    }
}
