pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import QtQuick.Templates as T

// The entry list of a popup menu, and of each of its sub-menus.
Item {
    id: root
    property var items: []
    property var closePopup: null

    // The sub-menu last opened; kept while sliding back so the slide shows it.
    property var subItems: []
    property string subTitle: ""
    property bool subMenu: false

    implicitWidth: slide.implicitWidth
    implicitHeight: slide.implicitHeight

    // Up and Down walk the entries as Tab does.
    function moveFocus(from, forward) {
        const next = from.nextItemInFocusChain(forward)
        if (next) next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }
    // Tab and Shift+Tab go round the entries on screen and never out of the
    // open menu (the page's controls lie beyond them in the chain).
    function cycle(from, forward: bool) {
        let next = from
        for (let i = 0; i < 500; ++i) {
            next = next.nextItemInFocusChain(forward)
            if (!next || next === from) return
            if (root._holds(next) && next.visible && next.enabled && next.width > 0) {
                next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                return
            }
        }
    }
    function _holds(item: Item): bool {
        for (let p = item; p; p = p.parent) if (p === root) return true
        return false
    }
    function focusFirst(visibly: bool) {
        const first = rep.itemAt(0)
        if (first) first.children[0].forceActiveFocus(visibly ? Qt.TabFocusReason : Qt.OtherFocusReason)
    }

    // The entry that opened the sub-menu, which gets the keyboard back.
    property Item _opener: null
    function press(entry, from) {
        const hasSub = entry.subItems !== undefined && entry.subItems !== null && entry.subItems.length > 0
        if (hasSub) {
            const keyboard = from !== null && from !== undefined && from.activeFocus
            subItems = entry.subItems
            subTitle = entry.label
            subMenu = true
            // The keyboard follows into the sub-menu (the list it leaves takes no input).
            _opener = from
            if (keyboard) backButton.forceActiveFocus(Qt.TabFocusReason)
            return
        }
        if (!entry.onPressed) return
        if (root.closePopup) root.closePopup.call(root)
        entry.onPressed()
    }
    function leaveSubMenu() {
        const back = backButton.activeFocus
        subMenu = false
        if (back && _opener) _opener.forceActiveFocus(Qt.TabFocusReason)
    }

    AnimatedCrossSlide {
        id: slide
        objectName: "popupSlide"
        width: parent.width
        duration: 250
        crossSlideState: root.subMenu ? "showSecond" : "showFirst"
        firstChild: Item {
          implicitWidth: { let w = 0; for (let i = 0; i < rep.count; ++i) if (rep.itemAt(i)) w = Math.max(w, rep.itemAt(i).implicitWidth); return w }
          implicitHeight: column.implicitHeight
          Column {
            id: column
            objectName: "popupEntries"
            width: parent.width
            Repeater {
                id: rep
                model: root.items
                delegate: Item {
                    id: row
                    required property var modelData
                    required property int index
                    readonly property bool hasSub: modelData.subItems !== undefined && modelData.subItems !== null
                                                   && modelData.subItems.length > 0
                    readonly property bool actionable: hasSub || !!modelData.onPressed
                    readonly property bool danger: !!modelData.danger
                    readonly property color foreground: danger ? Theme.scheme.onError : Theme.scheme.onSurface
                    implicitWidth: button.implicitWidth
                    implicitHeight: button.implicitHeight
                    width: column.width
                    // Earlier entries stack above later ones, so the divider
                    // an entry draws along its bottom edge stays visible.
                    z: rep.count - index
                    T.AbstractButton {
                        id: button
                        objectName: "popupEntry_" + row.index
                        width: parent.width
                        enabled: row.actionable
                        // From the label's width on one line, measured apart: the
                        // label is clamped to the menu, which is as wide as this,
                        // and a wrapping text's own width moves with its width.
                        implicitWidth: Math.max(200, 16 + (row.modelData.icon ? 35 : 0) + labelWidth.whole + 64)
                        implicitHeight: 16 + content.implicitHeight + 16
                        onClicked: root.press(row.modelData, button)
                        Keys.onReturnPressed: button.clicked()
                        Keys.onEnterPressed: button.clicked()
                        Accessible.onPressAction: if (button.enabled) button.clicked()
                        Keys.onUpPressed: root.moveFocus(button, false)
                        Keys.onDownPressed: root.moveFocus(button, true)
                        Keys.onTabPressed: root.cycle(button, true)
                        Keys.onBacktabPressed: root.cycle(button, false)
                        Accessible.role: Accessible.MenuItem
                        Accessible.name: row.modelData.label
                        Accessible.ignored: !visible
                        // Entries at the ends round off with the card.
                        background: SuperellipseShape {
                            readonly property real topCorner: row.index === 0 ? 14 : 0
                            readonly property real bottomCorner: row.index === rep.count - 1 ? 14 : 0
                            topLeftRadius: topCorner
                            topRightRadius: topCorner
                            bottomLeftRadius: bottomCorner
                            bottomRightRadius: bottomCorner
                            color: row.danger ? Theme.scheme.error : Theme.scheme.surfaceContainer
                            SuperellipseShape {
                                anchors.fill: parent
                                topLeftRadius: parent.topCorner
                                topRightRadius: parent.topCorner
                                bottomLeftRadius: parent.bottomCorner
                                bottomRightRadius: parent.bottomCorner
                                color: row.foreground
                                opacity: button.down ? 0.1 : button.hovered || button.visualFocus ? 0.08 : 0
                            }
                        }
                        contentItem: Item {}
                        // The label's width on one line, laid out as the label is.
                        Text {
                            id: labelWidth
                            readonly property real whole: implicitWidth
                            visible: false
                            text: label.text
                            textFormat: Text.PlainText
                            font: label.font
                        }
                        Row {
                            id: content
                            anchors.left: parent.left; anchors.leftMargin: 16; y: 16
                            width: button.width - 16 - 64
                            spacing: 16
                            opacity: row.actionable ? 1 : 77 / 255
                            Icon {
                                visible: !!row.modelData.icon
                                name: row.modelData.icon || ""
                                size: 19
                                color: row.foreground
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                id: label
                                objectName: "popupEntryLabel"
                                width: Math.min(labelWidth.whole, content.width - (row.modelData.icon ? 35 : 0))
                                text: row.modelData.label
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.family: Theme.bodyMedium.family
                                font.weight: Theme.bodyMedium.weight
                                font.pixelSize: 15
                                color: row.foreground
                            }
                        }
                    }
                    // A hairline between entries, taking no room.
                    Rectangle {
                        objectName: "popupDivider"
                        visible: row.index < rep.count - 1
                        y: parent.height
                        width: parent.width
                        height: 1
                        z: 1
                        color: Theme.scheme.outlineVariant
                    }
                }
            }
          }
        }
        secondChild: Item {
          implicitWidth: Math.max(header.implicitWidth, nested.item ? (nested.item as Item).implicitWidth : 0)
          implicitHeight: sub.implicitHeight
          Column {
            id: sub
            objectName: "popupSubMenu"
            width: parent.width
            Row {
                id: header
                spacing: 4
                leftPadding: 8; topPadding: 6; bottomPadding: 2
                T.AbstractButton {
                    id: backButton
                    objectName: "popupSubBack"
                    padding: 8
                    implicitWidth: 34; implicitHeight: 34
                    onClicked: root.leaveSubMenu()
                    Keys.onDownPressed: root.moveFocus(backButton, true)
                    Keys.onTabPressed: root.cycle(backButton, true)
                    Keys.onBacktabPressed: root.cycle(backButton, false)
                    Keys.onReturnPressed: backButton.clicked()
                    Keys.onEnterPressed: backButton.clicked()
                    Accessible.onPressAction: if (backButton.enabled) backButton.clicked()
                    Accessible.name: L10n.back
                    Accessible.ignored: !visible
                    contentItem: Icon { name: "arrow_back"; size: 18; color: header.tint }
                    background: Rectangle { radius: UiGeometry.pillRadius(width, Screen.devicePixelRatio); color: header.tint
                        opacity: backButton.down ? 0.1 : backButton.hovered ? 0.08 : 0 }
                }
                readonly property color tint: Qt.rgba(Theme.scheme.onSurfaceVariant.r, Theme.scheme.onSurfaceVariant.g,
                                                      Theme.scheme.onSurfaceVariant.b, 204 / 255)
                Text {
                    objectName: "popupSubTitle"
                    visible: root.subTitle !== ""
                    anchors.verticalCenter: backButton.verticalCenter
                    text: root.subTitle
                    textFormat: Text.PlainText
                    font: Theme.bodySmall
                    color: header.tint
                }
            }
            // Loaded by URL: a sub-menu is itself an entry list, to any depth.
            Loader {
                id: nested
                width: sub.width
                active: root.subItems.length > 0
                source: "PopupMenuItems.qml"
                onLoaded: {
                    item.items = Qt.binding(() => root.subItems)
                    item.closePopup = Qt.binding(() => root.closePopup)
                    item.width = Qt.binding(() => nested.width)
                }
                height: item ? (item as Item).implicitHeight : 0
            }
          }
        }
    }
}
