import QtQuick
import Pelko
import Pelko.App

// One page of the pager: its view, in a stack of its own in the wide layouts
// so that what the page opens stays beside the navigation rail. A page is
// built when it first comes into view: the pages the user never opens cost
// no memory. A page that is not kept is dropped while out of view and built
// afresh when it returns; a kept one stays once built.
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
    property bool _built: false

    Loader {
        id: loader
        anchors.fill: parent
        active: slot.inView || (slot.keep && slot._built)
        onActiveChanged: if (active) slot.load()
        onLoaded: slot._built = true
    }
    Component.onCompleted: load()
    onOwnStackChanged: load()
    function load() {
        const properties = { appState: slot.appState, services: slot.home.pageServices(slot.page), page: slot.page,
                             label: slot.label }
        if (slot.ownStack) loader.setSource("HomePageStack.qml", { view: slot.view, pageProperties: properties })
        else loader.setSource(slot.view, properties)
    }
}
