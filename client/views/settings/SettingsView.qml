import QtQuick
import Pelko
import Pelko.App

// The settings list: the home page's destination for "settings".
CommonScaffold {
    id: view
    objectName: "settingsView"
    required property AppState appState
    required property HomeServices home
    required property string page
    required property string label
    title: L10n.settings
    SettingsListBody {
        anchors.fill: parent
        model: view.home.settings.list
        tools: false
        appState: view.appState
        home: view.home
    }
    // The session's rows are decided each time the list shows.
    Component.onCompleted: view.home.settings.list.rebuild()
    onVisibleChanged: if (visible) view.home.settings.list.rebuild()
}
