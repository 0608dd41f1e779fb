pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelko
import Pelko.App

// The dashboard: the node selector at the top, the power button with its
// time and status floating in the upper middle, the hints, the mode and TUN
// controls and the traffic bar at the foot, and the smart-switch toast over
// the bottom edge. Each part fades and slides into place once per visit.
CommonScaffold {
    id: view
    objectName: "dashboardView"
    required property AppState appState
    required property DashboardServices services
    readonly property DashboardServices dashboard: services
    required property string page
    required property string label
    title: L10n.appBrand

    // The entrance: 0 to 1 over a second, each part through its own interval.
    property real entrance: 0
    NumberAnimation { target: view; property: "entrance"; from: 0; to: 1; duration: 1000; running: true }
    function enter(begin: real, end: real): real {
        const t = Math.max(0, Math.min(1, (view.entrance - begin) / (end - begin)))
        return 1 - Math.pow(1 - t, 3)
    }

    actions: [
        IconButton {
            objectName: "dashboardShare"
            iconName: "share"
            text: L10n.share
            ToolTip.visible: hovered
            ToolTip.text: L10n.share
            onClicked: view.showLink("share", L10n.share, "", true, view.dashboard.frame.siteLink)
        },
        IconButton {
            objectName: "dashboardSupport"
            iconName: "support_agent"
            text: L10n.onlineSupport
            ToolTip.visible: hovered
            ToolTip.text: L10n.onlineSupport
            onClicked: {
                const nav = ViewContext.navigatorFor(view) as Navigator
                if (nav) nav.open(supportPage, {})
            }
        },
        IconButton {
            objectName: "dashboardTelegram"
            iconName: "send"
            text: L10n.telegramGroup
            ToolTip.visible: hovered
            ToolTip.text: L10n.telegramGroup
            onClicked: view.showLink("send", L10n.telegramGroup, L10n.scanQrToJoin, false, view.dashboard.frame.telegramLink)
        },
        IconButton {
            objectName: "dashboardLanguage"
            iconName: "language"
            text: L10n.language
            ToolTip.visible: hovered
            ToolTip.text: L10n.language
            onClicked: {
                const host = ViewContext.dialogHostFor(view) as DialogHost
                if (host) host.showCommonDialog(languagePicker, { frame: view.dashboard.frame })
            }
        }
    ]

    function showLink(icon: string, title: string, subtitle: string, canCopy: bool, link: string) {
        const host = ViewContext.dialogHostFor(view) as DialogHost
        if (!host) return
        host.showCommonDialog(linkSheet, { frame: view.dashboard.frame, iconName: icon, title: title, subtitle: subtitle,
                                           canCopy: canCopy, link: link })
    }
    Component { id: languagePicker; LanguagePickerDialog {} }
    Component { id: linkSheet; LinkSheetDialog {} }
    Component { id: supportPage; SupportChatPage {} }

    Item {
        anchors.fill: parent

        // Two soft tints behind everything; they take no input.
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.alpha(Theme.scheme.primary, Theme.scheme.isDark ? 0.10 : 0.06) }
                GradientStop { position: 0.55; color: "transparent" }
            }
        }
        // A soft glow behind the button group, green while connected.
        DitheredGlow {
            id: glow
            objectName: "dashboardGlow"
            anchors.fill: parent
            color: view.dashboard.power.live ? Theme.status.live : Theme.scheme.primary
            strength: Theme.scheme.isDark ? 0.10 : 0.07
            centreY: 0.42
            radius: 0.5
        }

        // The column fills the page while its parts fit; once they need more
        // (large text, the check-in card and both banners at once) it keeps
        // their own heights and scrolls, so the traffic figures stay reachable.
        Flickable {
            id: scroller
            objectName: "dashboardScroller"
            anchors.fill: parent
            contentWidth: width
            contentHeight: column.height + 8 + 16
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            clip: interactive
            // The thumb stays on screen while the page scrolls (large text, a
            // short window): the figures below the fold are not hidden.
            ScrollBar.vertical: CommonScrollBar { thumbVisibility: scroller.interactive }

            ColumnLayout {
                id: column
                objectName: "dashboardColumn"
                x: 20
                y: 8
                width: scroller.width - 40
                // Its height follows the parts a turn later: the layout's own
                // pass resizes the node card, whose height is one of them.
                Binding on height {
                    value: Math.max(scroller.height, column.parts + 8 + 16) - 8 - 16 + column.noteExtra
                    delayed: true
                }
                spacing: 0
                // The parts' own heights, without the flexible spaces.
                readonly property real parts: selectorCard.implicitHeight + powerButton.implicitHeight
                                              + 4 + connectionTime.implicitHeight + checkinCard.implicitHeight
                                              + stuckBanner.implicitHeight
                                              + enhancedBanner.implicitHeight + 10 + controls.implicitHeight + 12
                                              + trafficBar.implicitHeight
                // What the parts leave of the height.
                readonly property real free: Math.max(0, scroller.height - 8 - 16 - parts)
                // A window message floats below the node card: the space above
                // the power button holds it and 8 on either side, so that it
                // covers no control (a long one once hid the button's top);
                // what that takes beyond the free height lengthens the page.
                readonly property real noteRoom: view.notes !== null && view.notes.floatHeight > 0
                                                 ? view.notes.floatHeight + 16 : 0
                readonly property real above: Math.max(free * 4 / 9, noteRoom)
                readonly property real noteExtra: above - free * 4 / 9

                NodeSelectorCard {
                    id: selectorCard
                    Layout.fillWidth: true
                    model: view.dashboard.selector
                    refresher: view.dashboard.refresher
                    trouble: view.dashboard.trouble
                    tester: view.dashboard.delayTester
                    opacity: view.enter(0, 0.5)
                    transform: Translate { y: 20 * (1 - view.enter(0, 0.5)) }
                }
                // The free height goes 4 to 5 above and below the button group.
                Item {
                    objectName: "spaceAbovePower"
                    Layout.preferredHeight: column.above
                    Behavior on Layout.preferredHeight {
                        NumberAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeOut }
                    }
                }
                PowerButton {
                    id: powerButton
                    Layout.alignment: Qt.AlignHCenter
                    controller: view.dashboard.power
                    opacity: view.enter(0.08, 0.6)
                    transform: Translate { y: 24 * (1 - view.enter(0.08, 0.6)) }
                }
                Item { Layout.preferredHeight: 4 }
                ConnectionTime {
                    id: connectionTime
                    Layout.alignment: Qt.AlignHCenter
                    controller: view.dashboard.power
                    flowSheet: view.dashboard.flowSheet
                    opacity: view.enter(0.18, 0.68)
                    transform: Translate { y: 20 * (1 - view.enter(0.18, 0.68)) }
                }
                DailyCheckinCard {
                    id: checkinCard
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    services: view.dashboard.checkin
                }
                Item { Layout.preferredHeight: column.free * 5 / 9; Layout.fillHeight: true }
                DataStuckHintBanner {
                    id: stuckBanner
                    Layout.fillWidth: true
                    hints: view.dashboard.hints
                }
                EnhancedHintBanner {
                    id: enhancedBanner
                    Layout.fillWidth: true
                    hints: view.dashboard.hints
                }
                SecondaryControls {
                    id: controls
                    Layout.fillWidth: true
                    Layout.topMargin: 10
                    model: view.dashboard.controls
                    opacity: view.enter(0.3, 0.84)
                    transform: Translate { y: 20 * (1 - view.enter(0.3, 0.84)) }
                }
                Item { Layout.preferredHeight: 12 }
                TrafficBar {
                    id: trafficBar
                    Layout.fillWidth: true
                    model: view.dashboard.traffic
                    opacity: view.enter(0.4, 0.94)
                    transform: Translate { y: 20 * (1 - view.enter(0.4, 0.94)) }
                }
            }
        }

        SmartSwitchToast {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            hints: view.dashboard.hints
        }
    }
    // The window's messages float at its top right, where this page has its
    // node card: while the page is on screen they float below the card.
    property StatusManagerState notes: null
    Binding {
        target: view.notes
        property: "floatBelow"
        when: view.notes !== null && view.visible
        value: {
            // Where the card rests: it moves with the page's scroll, its
            // height and its entrance.
            void [scroller.contentY, column.y, selectorCard.y, selectorCard.height, view.height, view.entrance]
            return selectorCard.mapToItem(null, 0, selectorCard.height).y
        }
    }
    Component.onDestruction: if (notes) notes.floatBelow = 0

    // The main action takes the keyboard first (Space connects), once the
    // stacks around the page have given out their own focus.
    Component.onCompleted: {
        view.notes = ViewContext.statusManagerOf(view)
        ViewContext.later(view, function () { powerButton.focusQuietly() })
    }

    // The node selection page, over the dashboard in its own stack.
    function openNodeSelection() {
        const nav = ViewContext.navigatorFor(view) as Navigator
        if (nav) nav.open(nodePage, {})
    }
    Component { id: nodePage; NodeSelectionRoute { dashboard: view.dashboard } }
    Connections {
        target: view.dashboard
        function onNodeSelectionRequested() { view.openNodeSelection() }
    }
}
