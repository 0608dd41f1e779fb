pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Pelko

// One connection in a list: where it goes, its age, process and traffic, and
// its proxy chain as chips that add a search keyword. A tap opens the
// details. Texts come from the engine and stay plain text.
T.AbstractButton {
    id: root
    required property int index
    required property string entryId
    required property string title
    required property string subtitle
    required property var chains
    property bool closable: false
    signal keywordPicked(string name)
    signal closeRequested(string id)
    objectName: "trackerRow_" + entryId
    hoverEnabled: true
    // A row the list keeps for reuse (closed, filtered out or scrolled away)
    // stays in the window where live rows are, only culled from the picture:
    // hidden, it and its chips leave the reader's tree as well.
    property bool pooled: false
    visible: !pooled
    ListView.onPooled: pooled = true
    ListView.onReused: pooled = false
    Accessible.name: title
    Accessible.description: subtitle
    Accessible.ignored: !visible
    implicitHeight: 12 + titleText.height + 6 + subtitleText.height + 8 + strip.height + 12
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    Accessible.onPressAction: if (root.enabled) root.clicked()

    // The ring beside the tint, not in it: the tint is transparent at rest.
    background: Item {
        Rectangle {
            anchors.fill: parent
            color: Theme.scheme.onSurface
            opacity: root.down ? 0.1 : root.hovered ? 0.04 : 0
        }
        FocusRing { control: root; controlRadius: 0; anchors.margins: 1 }
    }
    contentItem: Item {}

    Text {
        id: titleText
        objectName: "rowTitle"
        x: 16
        y: 12
        width: root.width - 32
        text: root.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        // Set, so that it turns with the layout, whatever the text's own direction.
        horizontalAlignment: Text.AlignLeft
        font: Theme.bodyLarge
        color: Theme.scheme.onSurface
    }
    Text {
        id: subtitleText
        objectName: "rowSubtitle"
        x: 16
        anchors.top: titleText.bottom
        anchors.topMargin: 6
        width: root.width - 32
        text: root.subtitle
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        horizontalAlignment: Text.AlignLeft
        font: Theme.bodyMedium
        color: Theme.scheme.onSurfaceVariant
    }
    FontMetrics { id: small; font: Theme.bodySmall }
    Item {
        id: strip
        x: 16
        anchors.top: subtitleText.bottom
        anchors.topMargin: 8
        width: root.width - 32
        height: Math.ceil(small.height) + 20
        Flickable {
            id: chainStrip
            objectName: "chainStrip"
            anchors.left: parent.left
            anchors.right: closeButton.visible ? closeButton.left : parent.right
            anchors.rightMargin: closeButton.visible ? 8 : 0
            height: parent.height
            clip: true
            contentWidth: chips.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            Row {
                id: chips
                // As wide as the strip at least, so right to left the chips start at its right.
                width: Math.max(implicitWidth, Math.floor(chainStrip.width))
                height: parent.height
                spacing: 6
                Repeater {
                    model: root.chains
                    delegate: CommonChip {
                        required property string modelData
                        objectName: "chainChip_" + modelData
                        // The row's, not the parent's: a chip a new chain
                        // list lets go of has no parent before it is destroyed.
                        anchors.verticalCenter: chips.verticalCenter
                        label: modelData
                        onChipPressed: root.keywordPicked(modelData)
                    }
                }
            }
        }
        IconButton {
            id: closeButton
            objectName: "closeConnection"
            visible: root.closable
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            iconName: "block"
            text: L10n.close
            onClicked: root.closeRequested(root.entryId)
        }
    }
}
