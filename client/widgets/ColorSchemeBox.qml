import QtQuick
import Pelko

// One tile of the theme's colour list: a preview of the scheme one primary
// colour gives (primary on the left half, secondary and tertiary on the
// right). Without a colour it previews the system colour and says so with a
// picker mark in its corner.
PrimaryColorBox {
    id: root
    property var selectedAction: null
    // A long press (the theme page's delete mode).
    property var holdAction: null
    readonly property bool down: card.down
    property bool isSelected: false
    // What screen readers call the tile.
    property string accessibleName: ""
    // primaryColor: a colour, or undefined for the system colour.
    ignoreConfig: true
    implicitWidth: 88
    implicitHeight: 88
    height: width

    CommonCard {
        id: card
        objectName: "colorSchemeCard"
        anchors.fill: parent
        scheme: root.scheme
        type: "plain"
        isSelected: root.isSelected
        pressAction: root.selectedAction
        accessibleName: root.accessibleName
        holdAction: root.holdAction
        Item {
            width: card.width
            height: card.height
            ColorSchemeSwatch {
                objectName: "colorSchemeSwatch"
                anchors.centerIn: parent
                width: 72; height: 72
                primary: root.scheme.primary
                secondary: root.scheme.secondary
                tertiary: root.scheme.tertiary
            }
        }
    }
    // The selected badge, over the card's middle.
    SelectIcon {
        objectName: "colorSchemeSelected"
        anchors.centerIn: card
        visible: root.isSelected
        scheme: root.scheme
    }
    Icon {
        objectName: "systemColorMark"
        visible: root.primaryColor === undefined || root.primaryColor === null
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 4
        name: "colorize"
        size: 20
        color: root.scheme.primary
    }
}
