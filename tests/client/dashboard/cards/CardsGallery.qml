import QtQuick
import Pelko
import Pelko.App

// All ten dashboard cards side by side, as a screen might place them.
Rectangle {
    id: gallery
    required property TrafficUsageCardModel trafficUsage
    required property NetworkSpeedCardModel networkSpeed
    required property MemoryInfoModel memoryInfo
    required property NetworkDetectionCardModel networkDetection
    required property IntranetIpCardModel intranetIp
    required property OutboundModeModel outboundMode
    required property QuickOptionModel tunOption
    required property QuickOptionModel systemProxyOption
    required property QuickOptionModel vpnOption
    required property NetworkSettingModel network
    // The width of each card.
    property real cardWidth: 230
    property alias sheets: sheetHost

    color: Theme.scheme.surface

    // Right to left under Persian, as the root view lays the screens out.
    LayoutDirectionScope {
        anchors.fill: parent
        Flow {
            x: 16
            y: 16
            width: gallery.width - 32
            spacing: 14
            NetworkSpeedCard { width: gallery.cardWidth; model: gallery.networkSpeed }
            TrafficUsageCard { width: gallery.cardWidth; model: gallery.trafficUsage }
            OutboundModeCard { width: gallery.cardWidth; model: gallery.outboundMode }
            MemoryInfoCard { width: gallery.cardWidth; model: gallery.memoryInfo }
            NetworkDetectionCard { width: gallery.cardWidth; model: gallery.networkDetection }
            IntranetIpCard { width: gallery.cardWidth; model: gallery.intranetIp }
            OutboundModeV2Card { width: gallery.cardWidth; model: gallery.outboundMode }
            TunButtonCard { width: gallery.cardWidth; model: gallery.tunOption; sheetHost: sheetHost; network: gallery.network }
            SystemProxyButtonCard { width: gallery.cardWidth; model: gallery.systemProxyOption; sheetHost: sheetHost; network: gallery.network }
            VpnButtonCard { width: gallery.cardWidth; model: gallery.vpnOption; sheetHost: sheetHost; network: gallery.network }
        }

        SheetHost { id: sheetHost }
        DialogHost { objectName: "dialogs" }
    }
}
