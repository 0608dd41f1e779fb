import QtQuick
import Pelko
import Pelko.App

// The outbound mode as a segmented control over a strip, both in the mode's
// colour. Picking the selected segment changes nothing; the card itself
// takes no press.
CommonCard {
    id: root
    required property OutboundModeModel model
    readonly property color modeColor: model.mode === OutboundMode.Rule ? Theme.scheme.secondaryContainer
        : model.mode === OutboundMode.Global ? Theme.common.darken3PrimaryContainer
        : Theme.scheme.tertiaryContainer
    // The selected label on the thumb.
    readonly property color selectedTextColor: model.mode === OutboundMode.Rule ? Theme.scheme.onSecondaryContainer
        : model.mode === OutboundMode.Global ? Theme.scheme.onPrimaryContainer
        : Theme.scheme.onTertiaryContainer
    readonly property real stripHeight: 8 * Theme.apFactor

    objectName: "outboundModeV2Card"
    implicitHeight: DashboardCards.widgetHeight(1, Theme.textScaleFactor)
    accessibleName: L10n.outboundMode

    Item {
        id: body
        width: parent.width
        height: root.height - parent.y

        CommonTabBar {
            id: tabs
            objectName: "modeTabs"
            x: 12
            y: 12
            width: body.width - 24
            height: body.height - 24 - root.stripHeight
            accessibleName: L10n.outboundMode
            values: root.model.offered
            labels: root.model.labels
            groupValue: root.model.mode
            thumbColor: root.modeColor
            selectedTextColor: root.selectedTextColor
            padding: 4
            onValueChanged: (value) => root.model.pick(Number(value))
        }
        // The strip follows the card's rounded bottom corners: the card's
        // shape, seen through a window as tall as the strip.
        Item {
            y: body.height - height
            width: body.width
            height: root.stripHeight
            clip: true
            SuperellipseShape {
                objectName: "modeStrip"
                y: root.stripHeight - root.height
                width: root.width
                height: root.height
                radius: root.cornerRadius
                color: root.modeColor
                opacity: 0.5
            }
        }
    }
}
