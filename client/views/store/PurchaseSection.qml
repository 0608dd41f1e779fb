import QtQuick
import QtQuick.Templates as T
import Pelko

// A folded section: its title row opens and closes it, from the pointer and
// the keyboard alike.
Column {
    id: section
    property string title: ""
    property bool open: false
    default property alias content: body.data
    T.AbstractButton {
        id: toggle
        objectName: "sectionToggle"
        width: section.width
        height: 48
        focusPolicy: Qt.StrongFocus
        onClicked: section.open = !section.open
        Keys.onReturnPressed: toggle.clicked()
        Keys.onEnterPressed: toggle.clicked()
        Accessible.onPressAction: toggle.clicked()
        Accessible.name: section.title
        background: null
        contentItem: Item {
            Text {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.rightMargin: 24
                anchors.verticalCenter: parent.verticalCenter
                text: section.title
                textFormat: Text.PlainText
                font: Theme.titleMedium
                color: Theme.scheme.onSurface
            }
            CommonExpandIcon {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                expand: section.open
            }
        }
        FocusRing { controlRadius: 8 }
    }
    Column {
        id: body
        width: section.width
        spacing: 8
        visible: section.open
    }
}
