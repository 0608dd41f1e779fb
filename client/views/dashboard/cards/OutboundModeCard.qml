pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App
import QtQuick.Templates as T

// The outbound mode as two radio rows. A row tap changes the mode, also to
// the current one; the radio of the current mode does nothing.
CommonCard {
    id: root
    required property OutboundModeModel model

    objectName: "outboundModeCard"
    implicitHeight: DashboardCards.widgetHeight(2, Theme.textScaleFactor)
    info: ({ label: L10n.outboundMode, iconData: "call_split" })
    pressAction: function () {}

    Item {
        id: body
        width: parent.width
        height: root.height - parent.y

        Column {
            id: rows
            y: 12
            width: body.width
            readonly property real available: body.height - 24
            readonly property real rowHeight: Math.min(available / 3,
                (Theme.measure ? Theme.measure.bodyMediumHeight : 20) + 16)
            Repeater {
                model: root.model.offered
                // The row is the choice for the keyboard and screen readers,
                // heard as a radio checked while its mode is the current one.
                delegate: T.RadioButton {
                    id: row
                    required property int modelData
                    required property int index
                    // The mode's name, for the rows' object names.
                    readonly property string name: ["rule", "global", "direct"][modelData] ?? ""
                    readonly property bool current: root.model.mode === row.modelData
                    objectName: "modeRow_" + row.name
                    width: rows.width
                    height: rows.rowHeight
                    leftPadding: 12 * Theme.apFactor
                    rightPadding: 16 * Theme.apFactor
                    text: root.model.labels[index] ?? modelData
                    autoExclusive: false
                    checked: row.current
                    Accessible.name: text
                    Accessible.ignored: !visible
                    Keys.onReturnPressed: row.clicked()
                    Keys.onEnterPressed: row.clicked()
                    Accessible.onPressAction: if (row.enabled) row.clicked()
                    onClicked: {
                        root.model.tapRow(row.modelData)
                        checked = Qt.binding(() => row.current)
                    }
                    indicator: null
                    background: Item {
                        FocusRing { control: row; controlRadius: 8 }
                    }
                    contentItem: Row {
                        spacing: 8
                        CommonRadio {
                            objectName: "modeRadio_" + row.name
                            anchors.verticalCenter: parent.verticalCenter
                            focusPolicy: Qt.NoFocus
                            Accessible.ignored: true
                            checkedState: row.current
                            accessibleName: row.text
                            onChoose: (select) => { if (select) root.model.pick(row.modelData) }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.text
                            textFormat: Text.PlainText
                            font.family: Theme.bodyMedium.family
                            font.pixelSize: Theme.bodyMedium.pixelSize
                            font.weight: Font.Medium
                            color: Theme.scheme.onSurface
                        }
                    }
                }
            }
        }
    }
}
