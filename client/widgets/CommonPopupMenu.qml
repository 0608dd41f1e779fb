import QtQuick
import Pelko
import Qt5Compat.GraphicalEffects

// The card of an overflow menu. `items` are {label, onPressed, icon, danger,
// subItems}; an entry with sub-items slides its sub-menu in place of the list.
Item {
    id: root
    property var items: []
    // Closes the popup that shows this menu; set by the popup box.
    property var closePopup: null

    implicitWidth: entries.implicitWidth
    implicitHeight: entries.implicitHeight

    RectangularGlow {
        anchors.fill: card
        glowRadius: 6
        spread: 0
        cornerRadius: card.radius + glowRadius
        color: Qt.rgba(0, 0, 0, Theme.scheme.isDark ? 0.5 : 0.22)
    }
    Rectangle {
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
