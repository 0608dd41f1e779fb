import QtQuick
import Pelko
import Pelko.App

// The settings list: the home page's destination for "settings".
CommonScaffold {
    id: view
    objectName: "settingsView"
    required property AppState appState
    required property SettingsServices services
    required property string page
    required property string label
    title: L10n.settings
    SettingsListBody {
        anchors.fill: parent
        model: view.services.list
        tools: false
        appState: view.appState
        services: view.services
    }
    // The session's rows are decided each time the list shows.
    Component.onCompleted: view.services.list.rebuild()
    onVisibleChanged: if (visible) view.services.list.rebuild()
}
