import QtQuick
import Pelko

// Picks one option in an options dialog; `changedAction` gets the choice, or
// undefined when the dialog was dismissed.
Delegate {
    _kind: "options"
    property string title: ""
    property var options: []
    property var value
    property var textBuilder: function (v) { return String(v) }
    property var changedAction: null
}
