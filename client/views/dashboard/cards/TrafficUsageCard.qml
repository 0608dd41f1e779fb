pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// The running connection's upload and download totals: a donut of the two,
// its legend where there is room, and the two figures.
CommonCard {
    id: root
    required property TrafficUsageCardModel model
    readonly property color upColor: Theme.common.darken3PrimaryContainer
    readonly property color downColor: Theme.common.darken2SecondaryContainer
    readonly property real inset: 16 * Theme.mApFactor

    objectName: "trafficUsageCard"
    implicitHeight: DashboardCards.widgetHeight(2, Theme.textScaleFactor)
    info: ({ label: L10n.trafficUsage, iconData: "data_saver_on" })
    pressAction: function () {}

    Item {
        id: body
        // The card's body slot lies under the header.
        width: parent.width
        height: root.height - parent.y

        Item {
            id: chartRow
            x: root.inset
            y: 12
            width: body.width - 2 * root.inset
            height: Math.max(0, figures.y - 12 - y)

            DonutChart {
                id: donut
                objectName: "trafficDonut"
                width: chartRow.height
                height: chartRow.height
                duration: 300
                slices: [{ value: root.model.upShare, color: root.upColor },
                         { value: root.model.downShare, color: root.downColor }]
            }

            TextMetrics { id: uploadWidth; font: Theme.bodySmall; text: L10n.upload }
            TextMetrics { id: downloadWidth; font: Theme.bodySmall; text: L10n.download }

            Column {
                id: legend
                objectName: "trafficLegend"
                readonly property real available: chartRow.width - donut.width - 8
                x: donut.width + 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                visible: DashboardCards.legendFits(available, uploadWidth.advanceWidth, downloadWidth.advanceWidth)
                Repeater {
                    model: [{ color: root.upColor, label: L10n.upload },
                            { color: root.downColor, label: L10n.download }]
                    delegate: Row {
                        id: legendLine
                        required property var modelData
                        spacing: 4
                        Rectangle {
                            width: 20; height: 8; radius: 3
                            color: legendLine.modelData.color
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: legendLine.modelData.label
                            font: Theme.bodySmall
                            color: Theme.scheme.onSurface
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
        }

        Column {
            id: figures
            x: root.inset
            width: body.width - 2 * root.inset
            y: body.height - height - root.inset
            spacing: 8
            Repeater {
                model: [{ icon: "arrow_upward", color: root.upColor, name: "trafficUp" },
                        { icon: "arrow_downward", color: root.downColor, name: "trafficDown" }]
                delegate: Item {
                    id: figure
                    required property var modelData
                    required property int index
                    width: figures.width
                    height: Math.max(14, valueText.implicitHeight)
                    Icon {
                        id: arrow
                        name: figure.modelData.icon
                        size: 14
                        color: figure.modelData.color
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        id: valueText
                        objectName: figure.modelData.name + "Value"
                        x: arrow.width + 8
                        width: unitText.x - x - 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: figure.index === 0 ? root.model.upValue : root.model.downValue
                        font: Theme.bodySmall
                        color: Theme.scheme.onSurface
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Text {
                        id: unitText
                        objectName: figure.modelData.name + "Unit"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: figure.index === 0 ? root.model.upUnit : root.model.downUnit
                        font: Theme.bodySmall
                        color: Theme.scheme.onSurface
                        opacity: 0.6
                        textFormat: Text.PlainText
                    }
                }
            }
        }
    }
}
