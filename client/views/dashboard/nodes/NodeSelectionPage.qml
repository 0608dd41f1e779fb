pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Pelko
import Pelko.App

// The node selection page: title and actions, the region tabs, when the node
// list was updated, and the selected tab's node list.
Rectangle {
    id: root
    required property NodeSelectionPageModel page
    // The chosen region; tabs come and go with the nodes, and the chosen one
    // stays chosen while it has a tab ("All" once it has none).
    property string currentRegion: "All"
    readonly property int currentTab: tabOf(currentRegion)
    function tabOf(region: string): int {
        const tabs = root.page.tabs
        for (let i = 0; i < tabs.length; ++i)
            if (tabs[i] === region) return i
        return 0
    }
    function choose(index: int) {
        const tabs = root.page.tabs
        root.currentRegion = tabs[Math.max(0, Math.min(tabs.length - 1, index))]
    }
    // The strip and the pages follow the chosen tab, also after their models
    // were made anew (which puts a view back on its first item).
    function followTab() {
        tabRow.currentIndex = root.currentTab
        pages.currentIndex = root.currentTab
    }
    onCurrentTabChanged: followTab()
    signal back()

    objectName: "nodeSelectionPage"
    color: Theme.scheme.surface
    Component.onCompleted: ViewContext.later(root, function () { root.page.shown() })

    Connections {
        target: root.page
        function onReceipt(key: string, ms: int) {
            receiptText.text = key === "speedTestDone" ? L10n.speedTestDone : L10n.subRefreshSuccess
            receiptTimer.interval = ms
            receiptBar.visible = true
            receiptTimer.restart()
        }
    }

    Item {
        id: appBar
        width: parent.width
        height: 64
        IconButton {
            id: backButton
            objectName: "nodePageBack"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            iconName: "arrow_back"
            text: L10n.back
            onClicked: root.back()
        }
        Text {
            objectName: "nodePageTitle"
            anchors.left: backButton.right
            anchors.leftMargin: 8
            anchors.right: actions.left
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.selectNode
            Accessible.role: Accessible.Heading
            // A heading takes no name from its text by itself.
            Accessible.name: text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Theme.titleLarge
            color: Theme.scheme.onSurface
        }
        Row {
            id: actions
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Item {
                width: 40; height: 40
                IconButton {
                    objectName: "testAllButton"
                    anchors.fill: parent
                    visible: !root.page.testing
                    enabled: !root.page.testing
                    iconName: "network_check"
                    text: L10n.testAllLatency
                    onClicked: root.page.testAll()
                    ToolTip.visible: hovered
                    ToolTip.text: L10n.testAllLatency
                }
                CommonCircleLoading { anchors.centerIn: parent; width: 18; height: 18; visible: root.page.testing }
            }
            Item {
                width: 40; height: 40
                IconButton {
                    objectName: "refreshSubButton"
                    anchors.fill: parent
                    visible: !root.page.refreshing
                    enabled: !root.page.refreshing
                    iconName: "refresh"
                    text: L10n.refreshSub
                    onClicked: root.page.refresh()
                    ToolTip.visible: hovered
                    ToolTip.text: L10n.refreshSub
                }
                CommonCircleLoading { anchors.centerIn: parent; width: 18; height: 18; visible: root.page.refreshing }
            }
        }
    }

    // The region tabs: one stop for the keyboard, the arrows pick the tab
    // before or after (in the reading direction), the wheel scrolls the strip,
    // and a fade at an edge shows that more tabs lie beyond it.
    ListView {
        id: tabRow
        objectName: "regionTabs"
        anchors.top: appBar.bottom
        width: parent.width
        // Taller as the tabs' text grows.
        height: Math.round(44 + 14 * (Theme.textScaleFactor - 1))
        orientation: ListView.Horizontal
        leftMargin: 12
        rightMargin: 12
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.page.tabs
        onCountChanged: root.followTab()
        highlightFollowsCurrentItem: false
        keyNavigationEnabled: false
        activeFocusOnTab: true
        Accessible.role: Accessible.PageTabList
        Accessible.name: L10n.selectNode
        Accessible.ignored: !visible
        onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Contain)
        // How far the strip scrolls either way (atXBeginning and atXEnd stay
        // stale until the strip first moves).
        readonly property real firstX: originX - leftMargin
        readonly property real lastX: Math.max(firstX, originX + contentWidth + rightMargin - width)
        // Tabs that fit hide nothing: right to left they sit at the strip's
        // right, which leaves contentX below firstX.
        readonly property bool overflows: contentWidth + leftMargin + rightMargin > width + 1
        readonly property bool moreLeft: overflows && contentX > firstX + 1
        readonly property bool moreRight: overflows && contentX < lastX - 1

        function pick(by: int) {
            const forward = effectiveLayoutDirection === Qt.LeftToRight ? by : -by
            root.choose(root.currentTab + forward)
        }
        Keys.onLeftPressed: pick(-1)
        Keys.onRightPressed: pick(1)
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Home) root.choose(0)
            else if (event.key === Qt.Key_End) root.choose(count - 1)
            else return
            event.accepted = true
        }
        // A mouse wheel turns vertically; the strip scrolls across.
        WheelHandler {
            objectName: "regionTabsWheel"
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: (event) => {
                const delta = Math.abs(event.angleDelta.y) > Math.abs(event.angleDelta.x) ? event.angleDelta.y
                                                                                            : event.angleDelta.x
                const step = tabRow.effectiveLayoutDirection === Qt.LeftToRight ? -delta : delta
                tabRow.contentX = Math.max(tabRow.firstX, Math.min(tabRow.lastX, tabRow.contentX + step))
                event.accepted = true
            }
        }
        delegate: Item {
            id: tab
            required property int index
            required property string modelData
            readonly property bool selected: index === root.currentTab
            objectName: "regionTab_" + modelData
            width: label.implicitWidth + 24
            height: tabRow.height
            Accessible.role: Accessible.PageTab
            Accessible.name: label.text
            Accessible.ignored: !visible
            Accessible.selectable: true
            Accessible.selected: selected
            // A reader's activate picks the tab, as a tap does.
            Accessible.onPressAction: root.choose(tab.index)
            Text {
                id: label
                anchors.centerIn: parent
                text: tab.modelData
                textFormat: Text.PlainText
                font.family: Theme.titleSmall.family
                font.pixelSize: Math.round(14 * Theme.textScaleFactor)
                font.weight: tab.selected ? Font.DemiBold : Font.Normal
                color: tab.selected ? Theme.scheme.primary : Theme.scheme.onSurfaceVariant
            }
            Rectangle {
                visible: tab.selected
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                width: label.implicitWidth
                height: 3
                radius: 1.5
                color: Theme.scheme.primary
            }
            // Where the keyboard is: the strip has it, on the chosen tab.
            Rectangle {
                objectName: "regionTabFocus"
                visible: tab.selected && tabRow.activeFocus
                anchors.fill: parent
                anchors.topMargin: 6
                anchors.bottomMargin: 6
                radius: 8
                color: "transparent"
                border.width: 2
                border.color: Theme.scheme.primary
            }
            TapHandler { onTapped: root.choose(tab.index) }
        }
    }
    // More tabs beyond the strip's start or end: the strip fades out there,
    // and a chevron in the fade scrolls the hidden tabs in.
    Rectangle {
        objectName: "regionTabsMoreStart"
        // Under right to left the strip's start is at its right.
        visible: root.rightToLeft ? tabRow.moreRight : tabRow.moreLeft
        anchors.top: tabRow.top
        anchors.bottom: tabRow.bottom
        anchors.left: tabRow.left
        width: 56
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: root.rightToLeft ? 0 : 0.5; color: root.rightToLeft ? "transparent" : Theme.scheme.surface }
            GradientStop { position: root.rightToLeft ? 0.5 : 1; color: root.rightToLeft ? Theme.scheme.surface : "transparent" }
        }
        RegionTabsChevron {
            objectName: "regionTabsToStart"
            anchors.left: parent.left
            strip: tabRow
            towardStart: true
            rightToLeft: root.rightToLeft
        }
    }
    Rectangle {
        objectName: "regionTabsMoreEnd"
        visible: root.rightToLeft ? tabRow.moreLeft : tabRow.moreRight
        anchors.top: tabRow.top
        anchors.bottom: tabRow.bottom
        anchors.right: tabRow.right
        width: 56
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: root.rightToLeft ? 0.5 : 0; color: root.rightToLeft ? Theme.scheme.surface : "transparent" }
            GradientStop { position: root.rightToLeft ? 1 : 0.5; color: root.rightToLeft ? "transparent" : Theme.scheme.surface }
        }
        RegionTabsChevron {
            objectName: "regionTabsToEnd"
            anchors.right: parent.right
            strip: tabRow
            towardStart: false
            rightToLeft: root.rightToLeft
        }
    }
    Rectangle {
        anchors.top: tabRow.bottom
        width: parent.width
        height: 1
        color: Theme.scheme.outlineVariant
        opacity: 0.5
    }

    Row {
        id: updated
        objectName: "nodeListUpdated"
        visible: root.page.updatedAt !== ""
        anchors.top: tabRow.bottom
        anchors.topMargin: visible ? 10 : 0
        anchors.left: parent.left
        anchors.leftMargin: 20
        height: visible ? 18 : 0
        spacing: 6
        Icon { name: "history"; size: 14; color: Theme.scheme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
        Text {
            objectName: "nodeListUpdatedText"
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.nodeListUpdatedAt(root.page.updatedAt)
            textFormat: Text.PlainText
            font: Theme.labelSmall
            color: Theme.scheme.onSurfaceVariant
        }
    }

    ListView {
        id: pages
        objectName: "regionPages"
        anchors.top: updated.bottom
        anchors.topMargin: 4
        anchors.bottom: parent.bottom
        width: parent.width
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 250
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: root.page.lists
        onCountChanged: root.followTab()
        // A swipe chooses where it comes to rest (the index also moves while
        // the tabs are made anew).
        onMovementEnded: root.choose(currentIndex)
        delegate: NodeList {
            required property NodeListModel modelData
            required property int index
            // Only the shown tab's list is a stop for Tab.
            shown: index === root.currentTab
            width: pages.width
            height: pages.height
            page: root.page
            list: modelData
            onNodeActions: (group, node, pinned) => pinSheet.openFor(group, node, pinned)
        }
    }

    Rectangle {
        id: receiptBar
        objectName: "pageReceipt"
        visible: false
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: receiptText.implicitWidth + 32
        height: receiptText.implicitHeight + 20
        radius: 8
        color: Theme.status.success
        // Heard when it comes, as the platform's alert.
        Accessible.role: Accessible.AlertMessage
        Accessible.name: receiptText.text
        Accessible.ignored: !visible
        NoticeAnnouncer {
            target: receiptBar
            text: receiptText.text
            shown: receiptBar.visible
        }
        Text {
            id: receiptText
            anchors.centerIn: parent
            textFormat: Text.PlainText
            font: Theme.bodyMedium
            color: Theme.status.textOn(receiptBar.color)
        }
        Timer { id: receiptTimer; onTriggered: receiptBar.visible = false }
    }

    NodePinSheet {
        id: pinSheet
        // The window's own item: a drawer measures its edge from the window but
        // places itself in its parent, so a page below the header would push
        // the sheet past the bottom edge by the header's height.
        parent: root.Window.contentItem
        page: root.page
        rightToLeft: root.rightToLeft
    }
    // The pin sheet lives in the window's overlay, outside this page's
    // layout direction; its content takes the page's.
    readonly property bool rightToLeft: LayoutMirroring.enabled
}
