import QtQuick
import Pelko

// A radio row for `value`; the group (value and change handler) comes from
// the enclosing radio group.
Delegate {
    _kind: "radio"
    property var value
    property var tapAction: null
    property var groupValue
    property var groupChanged: null
}
