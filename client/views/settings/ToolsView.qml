import QtQuick
import Pelko
import Pelko.App

// The tools list: the narrow layout's destination for "tools".
CommonScaffold {
    id: view
    objectName: "toolsView"
    required property AppState appState
    required property HomeServices home
    required property string page
    required property string label
    title: L10n.tools
    SettingsListBody {
        anchors.fill: parent
        model: view.home.settings.list
        tools: true
        appState: view.appState
        home: view.home
    }
    // The session's rows are decided each time the list shows.
    Component.onCompleted: view.home.settings.list.rebuild()
    onVisibleChanged: if (visible) view.home.settings.list.rebuild()
}
