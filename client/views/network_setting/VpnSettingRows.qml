import QtQuick
import Pelko
import Pelko.App

// The VPN sheet's rows: the two VPN switches, then the TUN stack.
Column {
    id: rows
    property NetworkSettingModel network: null
    width: parent ? parent.width : implicitWidth
    ListItem {
        objectName: "vpnSwitchRow"
        width: rows.width
        title: "VPN"
        subtitle: L10n.vpnEnableDesc
        delegate: ListSwitchDelegate {
            value: rows.network ? rows.network.vpnEnabled : false
            changedAction: function (on) { if (rows.network) rows.network.setVpnEnabled(on) }
        }
    }
    ListItem {
        objectName: "vpnSystemProxySwitchRow"
        width: rows.width
        title: L10n.systemProxy
        subtitle: L10n.systemProxyDesc
        delegate: ListSwitchDelegate {
            value: rows.network ? rows.network.vpnSystemProxy : false
            changedAction: function (on) { if (rows.network) rows.network.setVpnSystemProxy(on) }
        }
    }
    StackModeRow {
        width: rows.width
        network: rows.network
    }
}
