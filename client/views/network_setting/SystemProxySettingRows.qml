import QtQuick
import Pelko
import Pelko.App

// The system proxy sheet's rows: the switch and the domains that bypass it.
Column {
    id: rows
    required property NetworkSettingModel network
    width: parent ? parent.width : implicitWidth
    ListItem {
        objectName: "systemProxySwitchRow"
        width: rows.width
        title: L10n.systemProxy
        subtitle: L10n.systemProxyDesc
        delegate: ListSwitchDelegate {
            value: rows.network.systemProxy
            changedAction: function (on) { rows.network.setSystemProxy(on) }
        }
    }
    BypassDomainRow {
        width: rows.width
        network: rows.network
    }
}
