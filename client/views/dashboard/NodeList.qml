pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// The node list of one region tab: each group's card with its rows (its name
// above it when there are several), and the blocked legend under a card that
// lists a blocked node. Rows are made as they
// scroll into view, so a group of hundreds of nodes opens at once.
ListView {
    id: root
    required property NodeSelectionPageModel page
    required property NodeListModel list
    signal nodeActions(string group, string node, bool pinned)

    objectName: "nodeList_" + list.region
    clip: true
    model: root.list
    topMargin: 8
    bottomMargin: 16
    boundsBehavior: Flickable.StopAtBounds

    delegate: Column {
        id: entry
        required property string kind
        required property string groupName
        required property bool groupTitle
        required property bool first
        required property bool last
        required property string title
        required property string subtitle
        required property string via
        required property bool selected
        required property bool pinned
        required property bool dimmed
        required property bool blocked
        required property bool blockedLegend
        x: 16
        width: root.width - 32
        Text {
            visible: entry.groupTitle
            width: parent.width
            leftPadding: 16
            rightPadding: 16
            topPadding: 12
            text: entry.groupName
            textFormat: Text.PlainText
            font.family: Theme.labelLarge.family
            font.pixelSize: 13
            font.weight: Font.Bold
            color: Theme.scheme.primary
        }
        // This row's piece of its group's card: the card's rounded shape,
        // seen through a window as tall as the row, so each group has a card
        // of its own whose corners are on its first and last rows.
        Item {
            width: parent.width
            height: rowColumn.height
            Item {
                anchors.fill: parent
                clip: true
                SuperellipseShape {
                    objectName: entry.first ? "nodeCard" : ""
                    readonly property real overlap: 32
                    y: entry.first ? 0 : -overlap
                    width: parent.width
                    height: parent.height - y + (entry.last ? 0 : overlap)
                    radius: 14
                    color: Theme.scheme.surfaceContainerLow
                    borderWidth: 1
                    borderColor: Theme.scheme.surfaceContainerHighest
                }
            }
            Column {
                id: rowColumn
                width: parent.width
                NodeRowItem {
                    width: parent.width
                    page: root.page
                    kind: entry.kind
                    groupName: entry.groupName
                    first: entry.first
                    title: entry.title
                    subtitle: entry.subtitle
                    via: entry.via
                    selected: entry.selected
                    pinned: entry.pinned
                    dimmed: entry.dimmed
                    blocked: entry.blocked
                    onLongPressed: root.nodeActions(entry.groupName, entry.title, entry.pinned)
                }
                Item {
                    visible: entry.blockedLegend
                    width: parent.width
                    height: visible ? legend.implicitHeight + 20 : 0
                    Rectangle { width: parent.width; height: 1; color: Theme.scheme.outlineVariant; opacity: 0.5 }
                    Text {
                        id: legend
                        objectName: "blockedLegend"
                        x: 16
                        y: 10
                        width: parent.width - 32
                        text: L10n.blockedLegend
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.labelSmall
                        color: Theme.scheme.onSurfaceVariant
                        opacity: 0.8
                    }
                }
            }
        }
        // The space after each group's card.
        Item { width: 1; height: entry.last ? 12 : 0 }
    }
}
