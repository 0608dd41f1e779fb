pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// The application settings: eight switches, each stored at once.
CommonScaffold {
    id: view
    objectName: "applicationSettingView"
    required property AppState appState
    required property string page
    required property string label
    required property ApplicationSettingModel services
    readonly property ApplicationSettingModel model: services
    title: L10n.application

    function rowTitle(name: string): string {
        switch (name) {
        case "minimizeOnExit": return L10n.minimizeOnExit
        case "autoLaunch": return L10n.autoLaunch
        case "silentLaunch": return L10n.silentLaunch
        case "autoRun": return L10n.autoRun
        case "smartSwitch": return L10n.smartSwitch
        case "logcat": return L10n.logcat
        case "autoCloseConnections": return L10n.autoCloseConnections
        case "onlyStatisticsProxy": return L10n.onlyStatisticsProxy
        }
        return name
    }
    function rowSubtitle(name: string): string {
        switch (name) {
        case "minimizeOnExit": return L10n.minimizeOnExitDesc
        case "autoLaunch": return L10n.autoLaunchDesc
        case "silentLaunch": return L10n.silentLaunchDesc
        case "autoRun": return L10n.autoRunDesc
        case "smartSwitch": return L10n.smartSwitchDesc
        case "logcat": return L10n.logcatDesc
        case "autoCloseConnections": return L10n.autoCloseConnectionsDesc
        case "onlyStatisticsProxy": return L10n.onlyStatisticsProxyDesc
        }
        return ""
    }

    Flickable {
        anchors.fill: parent
        contentHeight: rows.implicitHeight + 16
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Column {
            id: rows
            width: parent.width
            Repeater {
                model: view.model.names
                delegate: ListItem {
                    id: row
                    required property string modelData
                    required property int index
                    objectName: "applicationRow_" + modelData
                    width: rows.width
                    title: view.rowTitle(modelData)
                    subtitle: view.rowSubtitle(modelData)
                    delegate: ListSwitchDelegate {
                        value: !!view.model.values[row.index]
                        changedAction: function (on) { view.model.set(row.index, on) }
                    }
                }
            }
        }
    }
}
