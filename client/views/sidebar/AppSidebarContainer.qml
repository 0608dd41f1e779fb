pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// The home view's frame in wide layouts: the navigation rail at the start (the
// application icon, the destinations, a button that shows or hides their
// labels), the content beside it. In the mobile layout the content alone.
// A focus scope: the home route focuses it again when a page over it goes,
// which keeps the keyboard on the control that has it inside (a row the user
// moved to while a page still shrank back into its own row).
FocusScope {
    id: frame
    objectName: "appSidebarContainer"
    required property SidebarState sidebar
    default property alias content: body.data

    Rectangle {
        id: rail
        objectName: "navigationRail"
        visible: !frame.sidebar.isMobile
        // At least 80; as wide as the widest label when labels show.
        readonly property real widest: {
            let w = 80
            for (let i = 0; i < repeater.count; ++i) {
                const destination = repeater.itemAt(i)
                if (destination) w = Math.max(w, destination.implicitWidth)
            }
            return w
        }
        width: visible ? widest : 0
        // Anchored at the start, so it stands at the right under right to left.
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        color: Theme.scheme.surfaceContainer
        Behavior on color { ColorAnimation { duration: 200 } }

        AppIconTile {
            id: icon
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.horizontalCenter: parent.horizontalCenter
        }
        // Scrolls when the window is too short for every destination; no bar shows.
        Flickable {
            id: destinations
            objectName: "railDestinations"
            anchors.top: icon.bottom
            anchors.topMargin: 12
            anchors.bottom: menu.top
            anchors.bottomMargin: 16
            width: parent.width
            clip: true
            contentHeight: column.height
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: column
                width: parent.width
                Repeater {
                    id: repeater
                    model: frame.sidebar
                    delegate: NavigationRailDestination {
                        required property int index
                        required property string page
                        required property string label
                        objectName: "rail_" + page
                        text: label
                        width: column.width
                        selected: index === frame.sidebar.currentIndex
                        showLabel: frame.sidebar.showLabel
                        onClicked: frame.sidebar.select(index)
                        onActiveFocusChanged: if (activeFocus) destinations.ensureVisible(this)
                        Keys.onDownPressed: {
                            const next = repeater.itemAt(index + 1)
                            if (next) next.forceActiveFocus(Qt.TabFocusReason)
                        }
                        Keys.onUpPressed: {
                            const previous = repeater.itemAt(index - 1)
                            if (previous) previous.forceActiveFocus(Qt.BacktabFocusReason)
                        }
                    }
                }
            }
            function ensureVisible(target: Item) {
                if (target.y < contentY) contentY = target.y
                else if (target.y + target.height > contentY + height) contentY = target.y + target.height - height
            }
        }
        IconButton {
            id: menu
            objectName: "railLabelsButton"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 16
            anchors.horizontalCenter: parent.horizontalCenter
            iconName: "menu"
            iconColor: Theme.scheme.onSurfaceVariant
            text: frame.sidebar.showLabel ? L10n.hideLabels : L10n.showLabels
            onClicked: frame.sidebar.toggleShowLabel()
        }
    }

    Item {
        id: body
        objectName: "sidebarContent"
        anchors.left: rail.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        clip: true
        onWidthChanged: frame.sidebar.updateSideBarWidth(width)
        Component.onCompleted: frame.sidebar.updateSideBarWidth(width)
    }
}
