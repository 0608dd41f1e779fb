import QtQuick
import QtQuick.Controls.Basic
import Pelko

// One outlined field of the WebDAV form: a leading icon, the label inside the
// outline, a helper line below it that the field's message replaces, and room
// for a trailing button.
Column {
    id: root
    property string label: ""
    property string helper: ""
    property string errorText: ""
    property string iconName: ""
    property alias text: input.text
    property alias echoMode: input.echoMode
    property alias field: input
    // A trailing button, for the password's eye.
    default property alias trailing: trailingSlot.data
    spacing: 4

    TextField {
        id: input
        objectName: root.objectName + "Input"
        width: root.width
        leftPadding: 48
        rightPadding: trailingSlot.children.length > 0 ? 52 : 16
        topPadding: 16
        bottomPadding: 16
        placeholderText: root.label
        placeholderTextColor: Theme.scheme.onSurfaceVariant
        color: Theme.scheme.onSurface
        font: Theme.bodyLarge
        selectByMouse: true
        Accessible.name: root.label
        Accessible.ignored: !visible
        background: Rectangle {
            radius: 4
            color: "transparent"
            border.width: input.activeFocus ? 2 : 1
            border.color: root.errorText !== "" ? Theme.scheme.error
                        : input.activeFocus ? Theme.scheme.primary : Theme.scheme.outline
        }
        Icon {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            name: root.iconName
            color: Theme.scheme.onSurfaceVariant
        }
        // The label moves onto the outline once the field holds a text.
        Rectangle {
            visible: input.text !== ""
            x: 12
            y: -floatingLabel.implicitHeight / 2
            width: floatingLabel.implicitWidth + 8
            height: floatingLabel.implicitHeight
            color: Theme.scheme.surfaceContainerHigh
            Text {
                id: floatingLabel
                x: 4
                text: root.label
                textFormat: Text.PlainText
                font: Theme.bodySmall
                color: root.errorText !== "" ? Theme.scheme.error
                     : input.activeFocus ? Theme.scheme.primary : Theme.scheme.onSurfaceVariant
            }
        }
        Item {
            id: trailingSlot
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
    }
    Text {
        objectName: root.objectName + "Message"
        visible: text !== ""
        x: 16
        width: root.width - 32
        text: root.errorText !== "" ? root.errorText : root.helper
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.bodySmall
        color: root.errorText !== "" ? Theme.scheme.error : Theme.scheme.onSurfaceVariant
    }
}
