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
    property int currentTab: 0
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

    ListView {
        id: tabRow
        objectName: "regionTabs"
        anchors.top: appBar.bottom
        width: parent.width
        height: 44
        orientation: ListView.Horizontal
        leftMargin: 12
        rightMargin: 12
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.page.tabs
        currentIndex: root.currentTab
        highlightFollowsCurrentItem: false
        Accessible.role: Accessible.PageTabList
        delegate: Item {
            id: tab
            required property int index
            required property string modelData
            readonly property bool selected: index === root.currentTab
            objectName: "regionTab_" + modelData
            width: label.implicitWidth + 24
            height: tabRow.height
            Accessible.role: Accessible.PageTab
            Accessible.name: modelData
            Accessible.selected: selected
            activeFocusOnTab: true
            Keys.onReturnPressed: root.currentTab = index
            Keys.onSpacePressed: root.currentTab = index
            Text {
                id: label
                anchors.centerIn: parent
                text: tab.modelData
                textFormat: Text.PlainText
                font.family: Theme.titleSmall.family
                font.pixelSize: 14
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
            TapHandler { onTapped: root.currentTab = tab.index }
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
        currentIndex: root.currentTab
        onCurrentIndexChanged: root.currentTab = currentIndex
        delegate: NodeList {
            required property NodeListModel modelData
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
        color: "#66BB6A"
        Text {
            id: receiptText
            anchors.centerIn: parent
            textFormat: Text.PlainText
            font: Theme.bodyMedium
            color: "white"
        }
        Timer { id: receiptTimer; onTriggered: receiptBar.visible = false }
    }

    NodePinSheet {
        id: pinSheet
        parent: root
        page: root.page
        rightToLeft: root.rightToLeft
    }
    // The pin sheet lives in the window's overlay, outside this page's
    // layout direction; its content takes the page's.
    readonly property bool rightToLeft: LayoutMirroring.enabled
}
