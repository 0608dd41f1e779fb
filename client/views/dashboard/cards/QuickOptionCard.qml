import QtQuick
import Pelko
import Pelko.App

// A setting's switch on a card; a press elsewhere on the card opens the
// sheet of the settings around it.
CommonCard {
    id: root
    required property QuickOptionModel model
    // What the sheet's rows edit.
    required property NetworkSettingModel network
    // Where the sheet opens; none: the press does nothing.
    property SheetHost sheetHost: null
    property string title: ""
    property string iconName: ""
    // The sheet's content: an AdaptiveSheetScaffold.
    property Component sheet: null

    implicitHeight: DashboardCards.widgetHeight(1, Theme.textScaleFactor)
    info: ({ label: root.title, iconData: root.iconName })
    pressAction: function () {
        if (!root.sheetHost || !root.sheet) return
        const content = root.sheetHost.showSheet(root.sheet, null, {})
        if (content) content.network = root.network
    }

    Item {
        id: body
        width: parent.width
        height: root.height - parent.y

        Item {
            id: line
            x: 16 * Theme.mApFactor
            y: 4
            width: body.width - x - 8
            height: Math.max(0, body.height - y - 8)
            TooltipText {
                objectName: "optionsText"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, line.width - toggle.width - 8)
                text: L10n.options
                font.family: Theme.titleSmall.family
                font.weight: Theme.titleSmall.weight
                font.pixelSize: Theme.titleSmall.pixelSize - 2
                color: Theme.scheme.onSurfaceVariant
                opacity: 0.8
            }
            CommonSwitch {
                id: toggle
                objectName: "optionSwitch"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                value: root.model.value
                accessibleName: root.title
                onToggledTo: (on) => root.model.setValue(on)
            }
        }
    }
}
