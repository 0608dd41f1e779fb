import QtQuick
import Pelko
import Pelko.App

// The proxies page's display settings as its menu opens them.
AdaptiveSheetScaffold {
    id: sheet
    property AppState appState: null
    objectName: "proxiesSettingSheet"
    title: L10n.settings

    ProxiesSetting {
        anchors.fill: parent
        implicitHeight: contentHeight
        appState: sheet.appState
    }
}
