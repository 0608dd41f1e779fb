import QtQuick
import Pelko

// A list row with a button at its end that does what a tap on the row does
// (Bind, the restore strategy).
Item {
    id: root
    property string leadingIcon: ""
    property string title: ""
    property string subtitle: ""
    property string buttonText: ""
    property bool tonal: false
    signal activated()
    implicitHeight: row.implicitHeight

    ListItem {
        id: row
        objectName: root.objectName + "Row"
        width: root.width
        leadingIcon: root.leadingIcon
        title: root.title
        subtitle: root.subtitle
        rightInset: button.width + 32
        tapAction: function () { root.activated() }
    }
    FilledButton {
        id: button
        objectName: root.objectName + "Button"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        tonal: root.tonal
        text: root.buttonText
        onClicked: root.activated()
    }
}
