import QtQuick
import Pelko

// The usual frame of sheet content; its app bar adapts to how the content is
// shown. The content closes its sheet or page through `done(result)`.
Item {
    id: root
    // "page", "bottomSheet" or "sideSheet"; set by whoever shows the content.
    property string sheetType: "page"
    property string title: ""
    property alias actions: actionHolder.data
    default property alias body: bodySlot.data
    signal done(var result)
    // Back, close and a tap beside the sheet ask this first when set; it closes by `done` itself.
    property var closeAction: null
    function requestClose() { if (root.closeAction) root.closeAction.call(root); else root.done(undefined) }

    readonly property bool isBottom: sheetType === "bottomSheet"
    readonly property bool showsClose: sheetType === "sideSheet" && actions.length === 0
    readonly property bool showsBack: !isBottom && !showsClose
    readonly property bool titleCentered: isBottom && actions.length === 0
    readonly property real _bodyImplicitHeight: bodySlot.children.length > 0
                                                ? bodySlot.children[0].implicitHeight : 0

    implicitWidth: 360
    implicitHeight: isBottom ? 16 + 4 + bar.height + _bodyImplicitHeight : 0

    Rectangle {
        anchors.fill: parent
        color: Theme.scheme.surface
        visible: !root.isBottom
    }

    Rectangle {
        objectName: "sheetHandle"
        visible: root.isBottom
        y: 16
        anchors.horizontalCenter: parent.horizontalCenter
        width: 32; height: 4; radius: 2
        color: Theme.scheme.onSurfaceVariant
    }

    Item {
        id: bar
        objectName: "sheetAppBar"
        y: root.isBottom ? 20 : 0
        x: root.isBottom ? 8 : 0
        width: parent.width - 2 * x
        height: 56
        IconButton {
            id: back
            objectName: "sheetBack"
            visible: root.showsBack
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            iconName: "arrow_back"
            text: L10n.back
            onClicked: root.requestClose()
        }
        Text {
            objectName: "sheetTitle"
            readonly property real startX: back.visible ? 4 + back.width + 8 : 16
            // From the start edge, so right to left mirrors it; centred stays centred.
            anchors.left: root.titleCentered ? undefined : parent.left
            anchors.leftMargin: startX
            anchors.horizontalCenter: root.titleCentered ? parent.horizontalCenter : undefined
            width: root.titleCentered ? Math.min(implicitWidth, parent.width - 32)
                                      : Math.max(0, parent.width - actionRow.width - startX - 8)
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Theme.titleLarge
            color: Theme.scheme.onSurface
        }
        Row {
            id: actionRow
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            rightPadding: 8
            IconButton {
                objectName: "sheetClose"
                visible: root.showsClose
                iconName: "close"
                text: L10n.close
                onClicked: root.requestClose()
            }
            Row { id: actionHolder; spacing: 4 }
        }
    }

    Item {
        id: bodySlot
        objectName: "sheetBody"
        y: bar.y + bar.height
        width: parent.width
        height: Math.max(0, parent.height - y)
        clip: root.isBottom
    }
}
