import QtQuick
import Pelko
import Pelko.App

// The application's icon at the top of the navigation rail: 34 by 34, lifted
// by 1, on a tile with 8 around it and continuous corners of 14.
Item {
    id: tile
    objectName: "appIconTile"
    implicitWidth: 34 + 16
    implicitHeight: 34 + 16
    SuperellipseShape {
        anchors.fill: parent
        radius: 14
        color: Theme.scheme.surfaceContainerHighest
    }
    AppIcon {
        x: 8
        y: 8 - 1
        width: 34
        height: 34
    }
}
