import QtQuick
import Pelko

// What a list row does; the plain form does nothing itself.
QtObject {
    readonly property string kind: _kind
    property string _kind: "plain"
}
