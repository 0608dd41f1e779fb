import QtQuick
import Pelko
import Pelko.App

// The tools list: the narrow layout's destination for "tools".
CommonScaffold {
    id: view
    objectName: "toolsView"
    required property AppState appState
    required property SettingsServices services
    required property string page
    required property string label
    title: L10n.tools
    SettingsListBody {
        anchors.fill: parent
        model: view.services.list
        tools: true
        appState: view.appState
        services: view.services
    }
    // The session's rows are decided each time the list shows.
    Component.onCompleted: view.services.list.rebuild()
    onVisibleChanged: if (visible) view.services.list.rebuild()
}
