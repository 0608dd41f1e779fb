import QtQuick
import Pelko

// A switch row. The row never stores the flag: the caller gets the wanted
// value and rebuilds the row with it.
Delegate {
    _kind: "switch"
    property bool value: false
    property var changedAction: null
}
