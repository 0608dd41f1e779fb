import QtQuick
import QtQuick.Controls.Basic as C
import Pelko
import Pelko.App

// One row of the sign-in screens' field box: an icon, the text field and,
// optionally, something at its end.
Item {
    id: row
    property alias field: input
    property alias text: input.text
    property string iconName: ""
    property string hint: ""
    property bool hidden: false
    default property alias trailing: end.data
    signal accepted()
    implicitHeight: 52
    // The desktop's accessibility bridge gives a hidden password field no
    // name of its own, so such a row is a group named for it around it.
    Accessible.role: Accessible.Grouping
    Accessible.name: row.hint
    Accessible.ignored: !row.hidden || !visible
    Icon {
        id: icon
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        name: row.iconName
        size: 20
        color: Theme.scheme.onSurfaceVariant
    }
    // Where the keyboard is: more than the caret, inside the box's edge.
    Rectangle {
        objectName: row.objectName + "FocusRing"
        anchors.fill: parent
        anchors.margins: 2
        radius: 12
        color: "transparent"
        border.width: 2
        border.color: Theme.scheme.primary
        visible: input.activeFocus
    }
    C.TextField {
        id: input
        objectName: row.objectName + "Input"
        anchors.left: icon.right
        anchors.leftMargin: 12
        anchors.right: end.left
        anchors.verticalCenter: parent.verticalCenter
        placeholderText: row.hint
        echoMode: row.hidden ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        color: Theme.scheme.onSurface
        placeholderTextColor: Theme.scheme.onSurfaceVariant
        selectionColor: Theme.scheme.primary
        font: Theme.bodyLarge
        background: null
        Accessible.name: row.hint
        Accessible.ignored: !visible
        onAccepted: row.accepted()
    }
    Row {
        id: end
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
    }
}
