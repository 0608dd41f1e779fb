import QtQuick
import Pelko
import Pelko.App

// The system proxy sheet's rows: the switch and the domains that bypass it.
Column {
    id: rows
    property NetworkSettingModel network: null
    width: parent ? parent.width : implicitWidth
    ListItem {
        objectName: "systemProxySwitchRow"
        width: rows.width
        title: L10n.systemProxy
        subtitle: L10n.systemProxyDesc
        delegate: ListSwitchDelegate {
            value: rows.network ? rows.network.systemProxy : false
            changedAction: function (on) { if (rows.network) rows.network.setSystemProxy(on) }
        }
    }
    BypassDomainRow {
        width: rows.width
        network: rows.network
    }
}
