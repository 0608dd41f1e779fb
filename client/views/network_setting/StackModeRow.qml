import QtQuick
import Pelko
import Pelko.App

// The TUN adapter's network stack, picked in an options dialog.
ListItem {
    id: row
    required property NetworkSettingModel network
    objectName: "stackModeRow"
    title: L10n.stackMode
    subtitle: row.network.stack
    delegate: OptionsDelegate {
        title: L10n.stackMode
        options: row.network.stacks
        value: row.network.stack
        changedAction: function (choice) { if (choice !== undefined) row.network.setStack(choice) }
    }
}
