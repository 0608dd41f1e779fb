pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// The node list of one region tab: each group's card with its rows (its name
// above it when there are several), and the blocked legend under a card that
// lists a blocked node. Rows are made as they scroll into view, so a group of
// hundreds of nodes opens at once. For the keyboard the list is one stop:
// Tab enters it on the current row (and Tab again reaches that row's delay
// cell, then leaves), the arrows move between the rows.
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
    // The list of the tab on screen; its neighbours are made ahead, out of sight.
    property bool shown: true
    activeFocusOnTab: shown && count > 0
    keyNavigationEnabled: false
    highlightFollowsCurrentItem: false
    Accessible.role: Accessible.List
    Accessible.name: list.region
    // Only the chosen tab's list is in the reader's tree: the one a slide
    // takes away, and the neighbours made ahead, are not on screen for long.
    Accessible.ignored: !visible || !shown

    // Moves the keyboard `by` rows, showing the row it lands on with its ring.
    function step(by: int) {
        if (count === 0) return
        const next = Math.max(0, Math.min(count - 1, currentIndex + by))
        positionViewAtIndex(next, ListView.Contain)
        // Focused before it becomes current: the list would focus it first,
        // for no reason the ring shows.
        const item = itemAtIndex(next)
        if (item) item.forceActiveFocus(Qt.TabFocusReason)
        currentIndex = next
    }
    Keys.onUpPressed: step(-1)
    Keys.onDownPressed: step(1)
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_PageUp) step(-8)
        else if (event.key === Qt.Key_PageDown) step(8)
        else if (event.key === Qt.Key_Home) step(-count)
        else if (event.key === Qt.Key_End) step(count)
        else return
        event.accepted = true
    }

    delegate: FocusScope {
        id: entry
        required property int index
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
        height: entryColumn.height
        // A row that takes the keyboard (a click, the pin sheet giving it
        // back) is where the arrows go on from.
        onActiveFocusChanged: if (activeFocus) root.currentIndex = index
        Column {
        id: entryColumn
        width: parent.width
        Text {
            visible: entry.groupTitle
            Accessible.role: Accessible.Heading
            Accessible.name: text
            Accessible.ignored: !visible || !root.shown
            width: parent.width
            leftPadding: 16
            rightPadding: 16
            topPadding: 12
            text: entry.groupName
            textFormat: Text.PlainText
            font.family: Theme.labelLarge.family
            font.pixelSize: Math.round(13 * Theme.textScaleFactor)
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
                    focus: true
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
                    heard: root.shown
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
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Accessible.ignored: !visible || !root.shown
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
}
