import QtQuick
import Pelko
import Pelko.App

// The root view. Until the boot decision and the attach exist, it shows the
// boot view; it tells the state the size it has to lay out.
Item {
    id: root
    objectName: "application"
    required property AppState appState

    onWidthChanged: appState.setViewSize(width, height)
    onHeightChanged: appState.setViewSize(width, height)
    Component.onCompleted: appState.setViewSize(width, height)

    BootLoadingView {
        anchors.fill: parent
    }
}
