import QtQuick
import Pelko
import Pelko.App

// The client's memory plus the engine's, read every 2 s while the card is
// shown; a press asks the engine to collect its garbage.
CommonCard {
    id: root
    required property MemoryInfoModel model

    objectName: "memoryInfoCard"
    implicitHeight: DashboardCards.widgetHeight(1, Theme.textScaleFactor)
    info: ({ label: L10n.memoryInfo, iconData: "memory" })
    pressAction: function () { root.model.press() }

    // Polls from the first frame until the card is removed.
    MemoryPolling { model: root.model }

    Item {
        id: body
        width: parent.width
        height: root.height - parent.y

        // Only this line follows the reading.
        Row {
            objectName: "memoryLine"
            x: 16 * Theme.mApFactor
            y: body.height - height - 12 * Theme.mApFactor
            spacing: 8
            Text {
                objectName: "memoryValue"
                text: root.model.valueText
                font.family: Theme.bodyMedium.family
                font.weight: Theme.bodyMedium.weight
                font.pixelSize: Theme.bodyMedium.pixelSize + 1
                color: Theme.scheme.onSurface
                opacity: 0.8
                textFormat: Text.PlainText
            }
            Text {
                objectName: "memoryUnit"
                text: root.model.unitText
                font.family: Theme.bodyMedium.family
                font.weight: Theme.bodyMedium.weight
                font.pixelSize: Theme.bodyMedium.pixelSize + 1
                color: Theme.scheme.onSurface
                opacity: 0.8
                textFormat: Text.PlainText
            }
        }
    }
}
