import QtQuick
import Pelko

// The colour picker (painted and driven in C++), named for screen readers: a
// colour chooser that says the colour it holds.
ColorPaletteItem {
    id: root
    // What the colour is for.
    property string accessibleName: ""
    Accessible.role: Accessible.ColorChooser
    Accessible.name: accessibleName
    Accessible.ignored: !visible
    Accessible.description: root.color.toString()
}
