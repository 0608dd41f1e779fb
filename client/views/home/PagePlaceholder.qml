import QtQuick
import Pelko
import Pelko.App

// A page of the navigation whose screen this build does not have: its title
// and an empty picture, so the navigation stays whole.
CommonScaffold {
    id: placeholder
    required property AppState appState
    // Nothing: the screen is not there.
    required property QtObject services
    required property string page
    objectName: "pagePlaceholder_" + page
    required property string label
    title: label
    NullStatus {
        anchors.fill: parent
        label: placeholder.title
        illustration: Component { DataEmptyIllustration {} }
    }
}
