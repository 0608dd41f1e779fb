import QtQuick
import Pelko

// Opens `page` on the row's navigator; `changedAction` gets the value the page
// closed with.
Delegate {
    _kind: "open"
    property Component page
    property bool blur: true
    property var changedAction: null
}
