pragma ComponentBehavior: Bound
import QtQuick
import Pelko

// The details sheet of one connection: label and value per known field, all
// selectable, and the proxy chain as chips that change nothing.
AdaptiveSheetScaffold {
    id: root
    objectName: "trackerDetails"
    // Maps of key, label and value; the last one holds the chains.
    property var items: []

    Flickable {
        anchors.fill: parent
        contentHeight: column.height + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: column
            y: 12
            width: parent.width
            Repeater {
                model: root.items
                delegate: Item {
                    id: entry
                    required property var modelData
                    readonly property bool isChains: modelData.chains !== undefined
                    objectName: "detail_" + modelData.key
                    width: column.width
                    height: Math.max(label.height, entry.isChains ? chainFlow.height : value.height) + 16
                    Text {
                        id: label
                        objectName: "detailLabel"
                        x: 16
                        y: 8
                        text: entry.modelData.label
                        textFormat: Text.PlainText
                        font: Theme.bodyMedium
                        color: Theme.scheme.onSurfaceVariant
                    }
                    TextEdit {
                        id: value
                        objectName: "detailValue"
                        visible: !entry.isChains
                        readonly property real room: entry.width - 32 - label.width - 16
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        y: 8
                        width: Math.min(room, implicitWidth)
                        text: entry.isChains ? "" : entry.modelData.value
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        horizontalAlignment: TextEdit.AlignRight
                        font: Theme.bodyMedium
                        color: Theme.scheme.onSurface
                        selectionColor: Theme.scheme.primaryContainer
                        selectedTextColor: Theme.scheme.onPrimaryContainer
                    }
                    Row {
                        id: measure
                        visible: false
                        spacing: 8
                        Repeater {
                            model: entry.isChains ? entry.modelData.chains : []
                            delegate: CommonChip { required property string modelData; label: modelData }
                        }
                    }
                    Flow {
                        id: chainFlow
                        objectName: "detailChains"
                        visible: entry.isChains
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        y: 8
                        width: Math.min(entry.width - 32 - label.width - 16, measure.implicitWidth)
                        spacing: 8
                        Repeater {
                            model: entry.isChains ? entry.modelData.chains : []
                            delegate: CommonChip { required property string modelData; label: modelData }
                        }
                    }
                }
            }
        }
    }
}
