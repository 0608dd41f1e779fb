import QtQuick
import Pelko
import Pelko.App

// The VPN sheet's rows: the two VPN switches, then the TUN stack.
Column {
    id: rows
    required property NetworkSettingModel network
    width: parent ? parent.width : implicitWidth
    ListItem {
        objectName: "vpnSwitchRow"
        width: rows.width
        title: "VPN"
        subtitle: L10n.vpnEnableDesc
        delegate: ListSwitchDelegate {
            value: rows.network.vpnEnabled
            changedAction: function (on) { rows.network.setVpnEnabled(on) }
        }
    }
    ListItem {
        objectName: "vpnSystemProxySwitchRow"
        width: rows.width
        title: L10n.systemProxy
        subtitle: L10n.systemProxyDesc
        delegate: ListSwitchDelegate {
            value: rows.network.vpnSystemProxy
            changedAction: function (on) { rows.network.setVpnSystemProxy(on) }
        }
    }
    StackModeRow {
        width: rows.width
        network: rows.network
    }
}
