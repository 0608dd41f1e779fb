import QtQuick
import QtQuick.Templates as T
import Pelko

// A full-width action of the account page: icon badge, title over subtitle,
// chevron; the destructive one in the error colours.
T.AbstractButton {
    id: row
    property string iconName: ""
    property string title: ""
    property string subtitle: ""
    property bool destructive: false
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: subtitle
    Accessible.ignored: !visible
    focusPolicy: Qt.StrongFocus
    implicitHeight: Math.max(56, texts.implicitHeight + 20)
    Keys.onReturnPressed: row.clicked()
    Keys.onEnterPressed: row.clicked()
    Accessible.onPressAction: if (row.enabled) row.clicked()

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: Theme.scheme.onSurface
            opacity: row.down ? 0.1 : row.hovered ? 0.05 : 0
        }
        FocusRing { control: row; controlRadius: 12 }
    }
    Rectangle {
        id: badge
        anchors.left: parent.left
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 36
        radius: 10
        color: row.destructive ? Theme.scheme.errorContainer : Theme.scheme.secondaryContainer
        Icon {
            anchors.centerIn: parent
            name: row.iconName
            size: 20
            color: row.destructive ? Theme.scheme.onErrorContainer : Theme.scheme.onSecondaryContainer
        }
    }
    Column {
        id: texts
        anchors.left: badge.right
        anchors.leftMargin: 12
        anchors.right: chevron.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            width: parent.width
            text: row.title
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: Theme.bodyLarge.family
            font.pixelSize: Theme.bodyLarge.pixelSize
            font.weight: Font.DemiBold
            color: row.destructive ? Theme.scheme.error : Theme.scheme.onSurface
        }
        Text {
            width: parent.width
            text: row.subtitle
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Theme.bodySmall
            color: Theme.scheme.onSurfaceVariant
        }
    }
    Icon {
        id: chevron
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        name: "chevron_right"
        size: 20
        color: Theme.scheme.onSurfaceVariant
    }
}
