import QtQuick
import Pelko
import Pelko.App

// One page of the pager: its view, in a stack of its own in the wide layouts
// so that what the page opens stays beside the navigation rail. A page that
// is not kept is dropped while out of view and built afresh when it returns.
Item {
    id: slot
    required property string view
    required property string page
    required property string label
    required property bool keep
    required property AppState appState
    required property HomeServices home
    property bool inView: true
    property bool ownStack: true
    objectName: "page_" + page
    // The page's own stack (wide layouts), null otherwise.
    readonly property Navigator stack: loader.item as Navigator
    visible: inView

    Loader {
        id: loader
        anchors.fill: parent
        active: slot.keep || slot.inView
        onActiveChanged: if (active) slot.load()
    }
    Component.onCompleted: load()
    onOwnStackChanged: load()
    function load() {
        const properties = { appState: slot.appState, home: slot.home, page: slot.page, label: slot.label }
        if (slot.ownStack) loader.setSource("HomePageStack.qml", { view: slot.view, pageProperties: properties })
        else loader.setSource(slot.view, properties)
    }
}
