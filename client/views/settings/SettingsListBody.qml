pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// The body of the settings and tools lists: the More block, the section
// "Settings" and the section "Other".
Flickable {
    id: body
    required property SettingsListModel model
    // The tools form: its own rows and language names.
    required property bool tools
    required property AppState appState
    required property SettingsServices services
    contentHeight: column.implicitHeight
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Column {
        id: column
        width: body.width
        // The More block: nothing at all without entries.
        ListHeader {
            objectName: "moreSection"
            width: column.width
            visible: body.model.moreItems.length > 0
            height: visible ? implicitHeight : 0
            title: L10n.more
            topInset: 8 * Theme.apFactor
        }
        Repeater {
            model: body.model.moreItems
            delegate: SettingsMoreRow {
                width: column.width
                appState: body.appState
                services: body.services
            }
        }
        ListHeader {
            objectName: "settingsSection"
            width: column.width
            title: L10n.settings
            // The first section of a page sits closer to the app bar.
            topInset: body.model.moreItems.length > 0 ? 24 * Theme.mApFactor : 8 * Theme.apFactor
        }
        Repeater {
            model: body.tools ? body.model.toolsRows : body.model.settingsRows
            delegate: SettingsListRow {
                width: column.width
                list: body.model
                tools: body.tools
                appState: body.appState
                services: body.services
            }
        }
        ListHeader {
            objectName: "otherSection"
            width: column.width
            title: L10n.other
        }
        Repeater {
            model: body.model.otherRows
            delegate: SettingsListRow {
                width: column.width
                list: body.model
                tools: body.tools
                appState: body.appState
                services: body.services
            }
        }
        Item { width: 1; height: 16 }
    }
}
