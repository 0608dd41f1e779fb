import QtQuick
import Pelko
import Pelko.App

// The public address the last check found, with its country's flag; while
// the check runs, the loading indicator; with no result, "timeout".
CommonCard {
    id: root
    required property NetworkDetectionCardModel model
    readonly property real inset: 16 * Theme.mApFactor
    readonly property real lineHeight: (Theme.measure ? Theme.measure.bodyMediumHeight : 20) + 2
    readonly property string ip: model.ip

    objectName: "networkDetectionCard"
    implicitHeight: DashboardCards.widgetHeight(1, Theme.textScaleFactor)
    accessibleName: L10n.networkDetection
    pressAction: function () {}

    Item {
        id: body
        width: parent.width
        height: root.height - parent.y

        Item {
            id: header
            x: root.inset
            y: 4 * Theme.mApFactor
            width: body.width - 2 * root.inset
            height: (Theme.measure ? Theme.measure.titleMediumHeight : 24) + 16
            Row {
                id: headerRow
                spacing: 0
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                Item {
                    id: lead
                    width: root.model.hasIpInfo ? flag.implicitWidth : networkIcon.width
                    height: header.height
                    Text {
                        id: flag
                        objectName: "detectionFlag"
                        visible: root.model.hasIpInfo
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.model.flag
                        textFormat: Text.PlainText
                        font.family: "Noto Color Emoji"
                        font.pixelSize: Theme.titleMedium.pixelSize
                        color: Theme.scheme.onSurface
                        opacity: 0.8
                    }
                    Icon {
                        id: networkIcon
                        visible: !root.model.hasIpInfo
                        anchors.verticalCenter: parent.verticalCenter
                        name: "network_check"
                        color: Theme.scheme.onSurfaceVariant
                    }
                }
                Item { width: lead.width > 0 ? 8 : 0; height: 1 }
                TooltipText {
                    id: title
                    width: Math.min(implicitWidth, headerRow.width - lead.width - 8 - 2 - infoButton.width)
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.networkDetection
                    font: Theme.titleSmall
                    color: Theme.scheme.onSurfaceVariant
                }
                Item { width: 2; height: 1 }
                IconButton {
                    id: infoButton
                    objectName: "detectionInfoButton"
                    readonly property real side: 16 * Theme.apFactor
                    anchors.verticalCenter: parent.verticalCenter
                    width: side + 8
                    height: side + 8
                    padding: 4
                    iconName: "info_outline"
                    text: L10n.tip
                    contentItem: Icon { name: "info_outline"; size: infoButton.side; color: Theme.scheme.onSurfaceVariant }
                    onClicked: root.model.showTip()
                }
            }
        }

        CardLine {
            id: line
            objectName: "detectionLine"
            x: root.inset
            width: body.width - 2 * root.inset
            height: root.lineHeight
            y: body.height - height - 12 * Theme.mApFactor
            lineText: root.ip
            current: root.model.body === NetworkDetectionCardModel.IpBody ? ipLine
                   : root.model.body === NetworkDetectionCardModel.LoadingBody ? loadingLine : timeoutLine
        }
    }

    Component {
        id: ipLine
        CardLineText { objectName: "detectionIp"; fromLine: true }
    }
    Component {
        id: loadingLine
        CardLoadingLine { objectName: "detectionLoading" }
    }
    Component {
        id: timeoutLine
        CardLineText { objectName: "detectionTimeout"; text: "timeout"; color: Theme.status.failureText }
    }
}
