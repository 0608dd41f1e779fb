import QtQuick
import Pelko
import Pelko.App

// The TUN adapter's network stack, picked in an options dialog.
ListItem {
    id: row
    property NetworkSettingModel network: null
    objectName: "stackModeRow"
    title: L10n.stackMode
    subtitle: row.network ? row.network.stack : ""
    delegate: OptionsDelegate {
        title: L10n.stackMode
        options: row.network ? row.network.stacks : []
        value: row.network ? row.network.stack : ""
        changedAction: function (choice) { if (choice !== undefined && row.network) row.network.setStack(choice) }
    }
}
