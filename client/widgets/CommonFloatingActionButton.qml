import QtQuick
import Pelko
import QtQuick.Templates as T

// The extended floating action button. The label slides shut while the
// enclosing scaffold reports a collapsed button; outside a scaffold it shows.
T.AbstractButton {
    id: root
    property string iconName: ""
    property string label: ""
    // Set by the scaffold; undefined outside one means extended.
    property var extendedSource: undefined
    readonly property bool isExtended: extendedSource === undefined || extendedSource === null ? true : !!extendedSource

    implicitHeight: 56
    implicitWidth: row.implicitWidth + 32
    padding: 16
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    Accessible.onPressAction: if (root.enabled) root.clicked()
    Accessible.name: label
    Accessible.ignored: !visible
    // Floats at elevation 6, over whatever scrolls beneath it.
    background: Item {
        ElevationShadow {
            objectName: "fabShadow"
            anchors.fill: parent
            anchors.margins: -margin
            elevation: 6
            radius: 16
            color: Qt.rgba(0, 0, 0, Theme.scheme.isDark ? 0.6 : 0.3)
        }
        SuperellipseShape {
            anchors.fill: parent
            radius: 16
            color: Theme.scheme.primaryContainer
        }
        SuperellipseShape {
            anchors.fill: parent
            radius: 16
            color: Theme.scheme.onPrimaryContainer
            opacity: root.down ? 0.1 : root.hovered ? 0.08 : 0
        }
        FocusRing { control: root; controlRadius: 16 }
    }
    contentItem: fabContent
    Item {
        id: fabContent
        Row {
            id: row
            anchors.centerIn: parent
            Icon { name: root.iconName; color: Theme.scheme.onPrimaryContainer; anchors.verticalCenter: parent.verticalCenter }
            Item {
                id: labelSlot
                objectName: "fabLabel"
                clip: true
                height: labelText.implicitHeight
                width: root.isExtended ? labelText.implicitWidth + 8 : 0
                opacity: root.isExtended ? 1 : 0.4
                anchors.verticalCenter: parent.verticalCenter
                Behavior on width { NumberAnimation { duration: 200
                    easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeOutBack } }
                Behavior on opacity { NumberAnimation { duration: 200 } }
                Text {
                    id: labelText
                    x: 8
                    text: root.label
                    wrapMode: Text.NoWrap
                    textFormat: Text.PlainText
                    font: Theme.labelLarge
                    color: Theme.scheme.onPrimaryContainer
                }
            }
        }
    }
}
