import QtQuick
import QtQuick.Controls.Basic
import Pelko
import Pelko.App

// "Data details": used, total and remaining traffic, upload and download, the
// expiry and the time of the figures, as the gateway reports them; pulled
// down or refreshed from the bar, it loads again.
CommonScaffold {
    id: page
    objectName: "trafficDetailView"
    required property AccountServices services
    readonly property TrafficDetailModel model: services ? services.createTrafficDetail() : null
    readonly property bool loading: model === null || model.loading
    title: L10n.trafficDetail
    Component.onCompleted: if (model) model.load()
    Component.onDestruction: if (model) model.destroy()
    function reload() { if (page.model && !page.model.loading) page.model.load() }

    actions: [
        IconButton {
            objectName: "trafficDetailRefresh"
            iconName: "refresh"
            text: L10n.refreshInfo
            enabled: !page.loading
            onClicked: page.reload()
        }
    ]

    CommonCircleLoading {
        objectName: "trafficDetailLoading"
        anchors.centerIn: parent
        visible: page.loading && page.model !== null && !page.model.hasUsage
    }
    TrafficMessageState {
        objectName: "trafficDetailFailed"
        anchors.fill: parent
        visible: page.model !== null && page.model.failed
        iconName: "cloud_off"
        text: L10n.trafficLoadFailed
        buttonText: L10n.refreshInfo
        buttonEnabled: !page.loading
        onButtonClicked: page.reload()
        onPulled: page.reload()
    }
    TrafficMessageState {
        objectName: "trafficDetailEmpty"
        anchors.fill: parent
        visible: page.model !== null && page.model.hasUsage && !page.model.failed && page.model.empty
        iconName: "data_usage"
        text: L10n.trafficEmpty
        onPulled: page.reload()
    }

    Flickable {
        id: scroller
        objectName: "trafficDetailFigures"
        anchors.fill: parent
        visible: page.model !== null && page.model.hasUsage && !page.model.failed && !page.model.empty
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: if (contentY < -64) page.reload()
        ScrollBar.vertical: CommonScrollBar {}

        Column {
            id: column
            x: 16
            y: 16
            width: scroller.width - 32
            spacing: 16

            AccountSectionCard {
                width: parent.width
                iconName: "data_usage"
                title: L10n.trafficUsage
                Item {
                    width: parent.width
                    implicitHeight: Math.max(header.implicitHeight, ratioChip.height)
                    ReadText {
                        id: header
                        objectName: "trafficDetailHeader"
                        anchors.left: parent.left
                        anchors.right: ratioChip.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.model ? page.model.headerText : ""
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: Theme.headlineSmall.family
                        font.pixelSize: Theme.titleLarge.pixelSize
                        font.bold: true
                        color: Theme.scheme.onSurface
                    }
                    Rectangle {
                        id: ratioChip
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: ratioText.implicitWidth + 16
                        height: ratioText.implicitHeight + 6
                        radius: UiGeometry.pillRadius(height, Screen.devicePixelRatio)
                        color: page.model && page.model.warning ? Theme.scheme.errorContainer : Theme.scheme.primaryContainer
                        ReadText {
                            id: ratioText
                            objectName: "trafficDetailRatio"
                            anchors.centerIn: parent
                            text: page.model ? page.model.ratioText : ""
                            textFormat: Text.PlainText
                            font.family: Theme.labelMedium.family
                            font.pixelSize: Theme.labelMedium.pixelSize
                            font.weight: Font.DemiBold
                            color: page.model && page.model.warning ? Theme.scheme.onErrorContainer
                                                                    : Theme.scheme.onPrimaryContainer
                        }
                    }
                }
                Rectangle {
                    width: parent.width
                    height: 10
                    radius: 5
                    color: Theme.scheme.surfaceContainerHighest
                    Rectangle {
                        anchors.left: parent.left
                        height: parent.height
                        width: parent.width * (page.model && !page.model.unlimited ? page.model.ratio : 0)
                        radius: 5
                        color: page.model && page.model.warning ? Theme.scheme.error : Theme.scheme.primary
                    }
                }
                Row {
                    width: parent.width
                    spacing: 12
                    TrafficChip {
                        objectName: "trafficDetailUsed"
                        width: (parent.width - 12) / 2
                        iconName: "check_circle"
                        label: L10n.trafficUsed
                        value: page.model ? page.model.usedText : ""
                        tone: Theme.scheme.primary
                    }
                    TrafficChip {
                        objectName: "trafficDetailRemaining"
                        width: (parent.width - 12) / 2
                        iconName: "hourglass_empty"
                        label: L10n.trafficRemaining
                        value: page.model ? page.model.remainingText : ""
                        tone: page.model && page.model.warning ? Theme.scheme.error : Theme.scheme.tertiary
                    }
                }
            }

            AccountSectionCard {
                width: parent.width
                iconName: "swap_vert"
                title: L10n.trafficUsage
                Row {
                    width: parent.width
                    spacing: 12
                    TrafficChip {
                        objectName: "trafficDetailUpload"
                        width: (parent.width - 12) / 2
                        iconName: "arrow_upward"
                        label: L10n.upload
                        value: page.model ? page.model.uploadText : ""
                        tone: Theme.scheme.tertiary
                    }
                    TrafficChip {
                        objectName: "trafficDetailDownload"
                        width: (parent.width - 12) / 2
                        iconName: "arrow_downward"
                        label: L10n.download
                        value: page.model ? page.model.downloadText : ""
                        tone: Theme.scheme.secondary
                    }
                }
            }

            AccountSectionCard {
                width: parent.width
                iconName: "calendar_today"
                title: L10n.expireTime
                AccountDetailRow {
                    objectName: "trafficDetailExpiry"
                    width: parent.width
                    iconName: "event"
                    label: L10n.expireTime
                    value: page.model ? page.model.expireText : ""
                }
            }

            ReadText {
                objectName: "trafficDetailUpdated"
                width: parent.width
                text: page.model ? page.model.updatedText : ""
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font: Theme.bodySmall
                color: Theme.scheme.onSurfaceVariant
            }
        }
    }
}
