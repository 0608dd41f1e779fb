import QtQuick
import Pelko

// The card of an overflow menu. `items` are {label, onPressed, icon, danger,
// subItems}; an entry with sub-items slides its sub-menu in place of the list.
// Raised to elevation 12: it casts a shadow around and below the card.
Item {
    id: root
    property var items: []
    // Closes the popup that shows this menu; set by the popup box.
    property var closePopup: null
    readonly property real elevation: 12

    function focusFirst(visibly: bool) { entries.focusFirst(visibly) }

    implicitWidth: entries.implicitWidth
    implicitHeight: entries.implicitHeight

    ElevationShadow {
        id: shadow
        objectName: "popupShadow"
        anchors.fill: card
        anchors.margins: -margin
        elevation: root.elevation
        radius: card.radius
        color: Qt.rgba(0, 0, 0, Theme.scheme.isDark ? 0.6 : 0.3)
    }
    SuperellipseShape {
        id: card
        objectName: "popupCard"
        anchors.fill: parent
        radius: 14
        color: Theme.scheme.surfaceContainer
        PopupMenuItems {
            id: entries
            width: parent.width
            items: root.items
            closePopup: root.closePopup
        }
    }
}
