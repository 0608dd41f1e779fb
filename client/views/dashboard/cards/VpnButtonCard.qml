import QtQuick
import Pelko.App

// The quick-option card of its setting.
QuickOptionCard {
    id: root
    objectName: "vpnButtonCard"
    title: "VPN"
    iconName: "stacked_line_chart"
    sheet: Component {
        QuickOptionSheet {
            id: sheet
            objectName: "vpnButtonCardSheet"
            title: "VPN"
            VpnSettingRows { network: sheet.network }
        }
    }
}
