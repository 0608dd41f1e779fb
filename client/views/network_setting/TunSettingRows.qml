import QtQuick
import Pelko
import Pelko.App

// The TUN sheet's rows: the adapter's switch and its stack.
Column {
    id: rows
    property NetworkSettingModel network: null
    width: parent ? parent.width : implicitWidth
    ListItem {
        objectName: "tunSwitchRow"
        width: rows.width
        title: L10n.tun
        subtitle: L10n.tunDesc
        delegate: ListSwitchDelegate {
            value: rows.network ? rows.network.tunEnabled : false
            changedAction: function (on) { if (rows.network) rows.network.setTunEnabled(on) }
        }
    }
    StackModeRow {
        width: rows.width
        network: rows.network
    }
}
