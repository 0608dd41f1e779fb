import QtQuick
import Pelko

// Edits a text in an input dialog; `changedAction` gets the text, or undefined
// when the dialog was dismissed.
Delegate {
    _kind: "input"
    property string title: ""
    property string value: ""
    property var resetValue: undefined
    property var changedAction: null
}
