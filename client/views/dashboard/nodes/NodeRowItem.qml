import QtQuick
import QtQuick.Templates as T
import Pelko
import Pelko.App

// One row of a node card: an automatic selection or a node. The whole row
// takes taps and long presses; its delay cell takes its own taps.
T.AbstractButton {
    id: row
    required property NodeSelectionPageModel page
    required property string kind
    required property string groupName
    required property bool first
    required property string title
    required property string subtitle
    required property string via
    required property bool selected
    required property bool pinned
    required property bool dimmed
    required property bool blocked
    signal longPressed()

    readonly property bool isAuto: kind === "auto"
    readonly property color accent: pinned ? Theme.status.live : Theme.status.progress
    readonly property bool hasLead: isAuto

    objectName: isAuto ? "autoRow_" + title : "nodeRow_" + title
    implicitHeight: Math.max(hasLead ? 76 : 72, texts.implicitHeight + 24)
    // Tab reaches the list, which hands the keyboard to its current row.
    focusPolicy: Qt.ClickFocus
    Accessible.role: Accessible.Button
    Accessible.name: isAuto ? L10n.autoSelect : title
    // Off while its list slides out or waits beside the shown one: a reader
    // finds the rows of the tab on screen only.
    property bool heard: true
    Accessible.ignored: !visible || !heard
    // Every line the row shows: its badge or pin tag, its status line, the node it goes through.
    Accessible.description: (isAuto ? L10n.recommendedBadge + ", " : "") + (pinned ? L10n.pinnedTag + ", " : "")
                            + (isAuto ? (dimmed ? L10n.autoPausedPinned : L10n.autoSelectDesc) : subtitle)
                            + (isAuto && via !== "" ? ", " + L10n.autoVia(via) : "")
    Accessible.selected: selected
    Keys.onReturnPressed: row.clicked()
    Keys.onEnterPressed: row.clicked()
    Accessible.onPressAction: if (row.enabled) row.clicked()
    // The context-menu key or Shift+F10 does what a long press does.
    Keys.onPressed: (event) => {
        const menu = event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))
        if (!menu || row.isAuto) return
        event.accepted = true
        row.longPressed()
    }
    onPressAndHold: if (!isAuto) row.longPressed()
    onClicked: isAuto ? page.selectAuto(groupName, title) : page.selectNode(groupName, title)

    background: Item {
        Rectangle {
            anchors.fill: parent
            color: row.selected ? Qt.rgba(row.accent.r, row.accent.g, row.accent.b, Theme.scheme.isDark ? 0.10 : 0.06)
                                : "transparent"
            Behavior on color { ColorAnimation { duration: 200 } }
        }
        Rectangle {
            anchors.fill: parent
            color: Theme.scheme.onSurface
            opacity: row.down ? 0.08 : row.hovered ? 0.04 : 0
        }
        Rectangle {
            objectName: "selectedBar"
            visible: row.selected
            width: 3; height: 24; radius: 1.5
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            color: row.accent
        }
        Rectangle {
            visible: !row.first
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            height: 1
            color: Theme.scheme.outlineVariant
            opacity: 0.5
        }
        FocusRing { control: row; controlRadius: 0 }
    }

    contentItem: contentBody
    Item {
        id: contentBody
        Icon {
            id: lead
            visible: row.hasLead
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            name: "bolt"
            size: 24
            color: row.selected ? row.accent : Theme.scheme.onSurfaceVariant
            opacity: row.dimmed ? 0.6 : 1
        }
        Column {
            id: texts
            anchors.left: row.hasLead ? lead.right : parent.left
            anchors.leftMargin: row.hasLead ? 12 : 16
            anchors.right: trailing.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            opacity: row.dimmed ? 0.6 : 1
            Text {
                objectName: "rowTitle"
                width: parent.width
                text: row.isAuto ? L10n.autoSelect : row.title
                textFormat: Text.PlainText
                // At the row's start in the interface's direction, whatever
                // the script of the node's name.
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                font.family: Theme.bodyLarge.family
                font.pixelSize: Math.round(15 * Theme.textScaleFactor)
                font.weight: row.selected ? Font.DemiBold : Font.Medium
                color: Theme.scheme.onSurface
            }
            Row {
                width: parent.width
                spacing: 0
                Rectangle {
                    id: badge
                    visible: row.isAuto
                    width: badgeText.implicitWidth + 10
                    height: badgeText.implicitHeight + 2
                    radius: 6
                    color: "transparent"
                    readonly property color tone: Theme.status.progressText
                    border.width: 1
                    border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.45)
                    Text {
                        id: badgeText
                        anchors.centerIn: parent
                        text: L10n.recommendedBadge
                        textFormat: Text.PlainText
                        font.family: Theme.labelSmall.family
                        font.pixelSize: Math.round(11 * Theme.textScaleFactor)
                        color: badge.tone
                    }
                }
                Row {
                    id: pinTag
                    visible: row.pinned
                    spacing: 2
                    Icon { name: "lock"; size: 12; color: Theme.scheme.onSurfaceVariant
                           anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        objectName: "pinnedTag"
                        text: L10n.pinnedTag
                        textFormat: Text.PlainText
                        font: Theme.labelSmall
                        color: Theme.scheme.onSurfaceVariant
                    }
                }
                Item { width: badge.visible || pinTag.visible ? 8 : 0; height: 1 }
                Text {
                    width: parent.width - (badge.visible ? badge.width + 8 : 0) - (pinTag.visible ? pinTag.width + 8 : 0)
                    text: row.isAuto ? (row.dimmed ? L10n.autoPausedPinned : L10n.autoSelectDesc) : row.subtitle
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Theme.bodySmall
                    color: Theme.scheme.onSurfaceVariant
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        Item {
            id: trailing
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: row.isAuto ? Math.min(viaText.implicitWidth, row.width * 0.35) : (row.blocked ? tag.implicitWidth : delay.implicitWidth)
            height: 36
            Text {
                id: viaText
                visible: row.isAuto && row.via !== ""
                anchors.fill: parent
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: Text.AlignRight
                text: row.via !== "" ? L10n.autoVia(row.via) : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.labelSmall
                color: Theme.scheme.onSurfaceVariant
            }
            BlockedTag {
                id: tag
                objectName: "blockedTag"
                visible: !row.isAuto && row.blocked
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
            }
            NodeDelayCell {
                id: delay
                heard: row.heard
                // A stop only after its own row, so Tab leaves the list after it.
                activeFocusOnTab: row.activeFocus || activeFocus
                // Shift+Tab goes back to the row, and once the keyboard left
                // the list, coming back (either way) finds the row again.
                Keys.onBacktabPressed: row.forceActiveFocus(Qt.BacktabFocusReason)
                onActiveFocusChanged: if (!activeFocus && !row.activeFocus) row.focus = true
                visible: !row.isAuto && !row.blocked
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                page: row.page
                node: row.isAuto ? "" : row.title
            }
        }
    }
}
