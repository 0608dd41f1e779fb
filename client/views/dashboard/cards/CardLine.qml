import QtQuick
import Pelko

// A status card's body line that changes with a fade-through; the outside
// text a line shows is held here, where the swapped-in text reads it.
FadeThroughBox {
    property string lineText: ""
}
