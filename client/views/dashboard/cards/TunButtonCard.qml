import QtQuick
import Pelko.App

// The quick-option card of its setting.
QuickOptionCard {
    id: root
    objectName: "tunButtonCard"
    title: L10n.tun
    iconName: "stacked_line_chart"
    sheet: Component {
        QuickOptionSheet {
            id: sheet
            objectName: "tunButtonCardSheet"
            title: L10n.tun
            TunSettingRows { network: sheet.network }
        }
    }
}
