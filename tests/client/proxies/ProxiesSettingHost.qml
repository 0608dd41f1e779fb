import QtQuick
import Pelko
import Pelko.App

// The proxies page's display settings as its sheet shows them, in the
// interface's direction scope.
LayoutDirectionScope {
    id: scope
    required property AppState appState

    Rectangle {
        anchors.fill: parent
        color: Theme.scheme.surface
    }
    ProxiesSetting {
        anchors.fill: parent
        appState: scope.appState
    }
}
