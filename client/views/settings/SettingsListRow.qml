import QtQuick
import Pelko
import Pelko.App

// One row of the settings and tools lists, by its name: the language row picks
// a language in a dialog, the others open their page on the nearest navigator
// with the properties every page of the home screen receives, its own object
// among them.
ListItem {
    id: row
    required property string modelData
    required property SettingsListModel list
    // The tools form: its own language names.
    required property bool tools
    required property AppState appState
    required property SettingsServices services
    objectName: "settingsRow_" + modelData
    title: rowTitle(modelData)
    subtitle: rowSubtitle(modelData)
    leadingIcon: rowIcon(modelData)
    delegate: modelData === "language" ? languageDelegate : plainDelegate
    tapAction: modelData === "language" ? null : function () {
        const navigator = ViewContext.navigatorFor(row) as Navigator
        if (!navigator) return
        row.openPage(navigator, Qt.resolvedUrl(row.list.viewFile(row.rowView(row.modelData))),
                     { appState: row.appState, services: row.services.pageServices(row.modelData), page: row.modelData,
                       label: row.title }, null)
    }

    function rowTitle(name: string): string {
        switch (name) {
        case "language": return L10n.language
        case "theme": return L10n.theme
        case "backupAndRestore": return L10n.backupAndRestore
        case "hotkeys": return L10n.hotkeyManagement
        case "loopback": return L10n.loopback
        case "application": return L10n.application
        case "devices": return L10n.deviceManagement
        case "rescue": return L10n.emergencyRescue
        case "runtimeLog": return L10n.runtimeLog
        case "developer": return L10n.developerMode
        case "about": return L10n.about
        }
        return name
    }
    function rowSubtitle(name: string): string {
        switch (name) {
        case "language": return row.tools ? row.list.languageToolsName : row.list.languageName
        case "theme": return L10n.themeDesc
        case "backupAndRestore": return L10n.backupAndRestoreDesc
        case "hotkeys": return L10n.hotkeyManagementDesc
        case "loopback": return L10n.loopbackDesc
        case "application": return L10n.applicationDesc
        case "devices": return L10n.deviceManagementDesc
        case "rescue": return L10n.rescueDesc
        case "runtimeLog": return L10n.runtimeLogDesc
        }
        return ""
    }
    function rowIcon(name: string): string {
        switch (name) {
        case "language": return "language"
        case "theme": return "style"
        case "backupAndRestore": return "cloud_sync"
        case "hotkeys": return "keyboard"
        case "loopback": return "lock"
        case "application": return "settings"
        case "devices": return "devices"
        case "rescue": return "health_and_safety"
        case "runtimeLog": return "article"
        case "developer": return "developer_board"
        case "about": return "info"
        }
        return ""
    }
    function rowView(name: string): string {
        switch (name) {
        case "theme": return "ThemeView"
        case "backupAndRestore": return "BackupAndRestoreView"
        case "hotkeys": return "HotKeyView"
        case "application": return "ApplicationSettingView"
        case "devices": return "DeviceManagementView"
        case "rescue": return "RescueImportView"
        case "runtimeLog": return "LogsView"
        case "developer": return "DeveloperView"
        case "about": return "AboutView"
        }
        return ""
    }
    Delegate { id: plainDelegate }
    OptionsDelegate {
        id: languageDelegate
        title: L10n.language
        options: row.list.languageOptions
        value: row.list.languageValue
        textBuilder: function (option) { return row.list.optionName(option, row.tools) }
        changedAction: function (result) { row.list.chooseLanguage(result) }
    }
}
