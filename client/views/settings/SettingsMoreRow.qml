import QtQuick
import Pelko
import Pelko.App

// One row of the More block: a page of the navigation by its icon and name,
// opened over the list as the navigation would show it.
ListItem {
    id: row
    // {icon, page, title, view} (SettingsListModel.moreItems).
    required property var modelData
    required property AppState appState
    required property SettingsServices services
    objectName: "moreRow_" + modelData.page
    title: modelData.title
    leadingIcon: modelData.icon
    tapAction: function () {
        const navigator = ViewContext.navigatorFor(row) as Navigator
        if (!navigator) return
        navigator.open(Qt.resolvedUrl(row.modelData.view),
                       { appState: row.appState, services: row.services.pageServices(row.modelData.page),
                         page: row.modelData.page, label: row.title }, null)
    }
}
