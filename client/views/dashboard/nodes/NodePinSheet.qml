import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Pelko
import Pelko.App

// The long-press sheet of a node row: pin the node, or remove its pin.
Drawer {
    id: sheet
    required property NodeSelectionPageModel page
    property string group: ""
    property string node: ""
    property bool pinned: false
    // Right to left: the page's direction (the overlay has none of its own).
    property bool rightToLeft: false

    function openFor(groupName: string, nodeName: string, isPinned: bool) {
        group = groupName
        node = nodeName
        pinned = isPinned
        const before = sheet.parent ? sheet.parent.Window.activeFocusItem : null
        returnFocus = before
        const control = before as T.Control
        returnVisibly = control !== null && control.visualFocus
        open()
        // Its first control shows it has the keyboard, however it opened.
        FocusTrap.focusFirstShowing(content, true)
    }
    // The row the sheet was opened from takes the keyboard back.
    property Item returnFocus: null
    property bool returnVisibly: false
    onClosed: {
        if (returnFocus) returnFocus.forceActiveFocus(returnVisibly ? Qt.TabFocusReason : Qt.PopupFocusReason)
        returnFocus = null
    }

    objectName: "nodePinSheet"
    edge: Qt.BottomEdge
    width: parent ? parent.width : 0
    height: content.implicitHeight
    modal: true
    dim: true
    // The keyboard goes into the sheet and stays there; Escape dismisses it.
    focus: true
    TabTrap { scope: content }
    background: Rectangle {
        color: Theme.scheme.surfaceContainerLow
        radius: 28
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 28; color: parent.color }
    }

    Column {
        id: content
        width: sheet.width
        bottomPadding: 24
        LayoutMirroring.enabled: sheet.rightToLeft
        LayoutMirroring.childrenInherit: true
        Keys.onEscapePressed: sheet.close()
        Keys.onPressed: (event) => { event.accepted = true }
        Keys.onReleased: (event) => { event.accepted = true }
        Item {
            width: parent.width
            height: 36
            Rectangle { anchors.centerIn: parent; width: 32; height: 4; radius: 2
                        color: Theme.scheme.onSurfaceVariant; opacity: 0.4 }
        }
        Text {
            objectName: "pinSheetTitle"
            x: 24
            width: parent.width - 48
            bottomPadding: 12
            text: sheet.node
            textFormat: Text.PlainText
            // At the reading start, as the rows keep node names: a Latin name
            // would otherwise stand at the left under right to left.
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
            font: Theme.titleMedium
            color: Theme.scheme.onSurface
        }
        T.AbstractButton {
            id: action
            objectName: sheet.pinned ? "unpinAction" : "pinAction"
            width: parent.width
            implicitHeight: Math.max(64, actionTexts.implicitHeight + 24)
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: sheet.pinned ? L10n.unpinNode : L10n.lockUseOnly
            Accessible.ignored: !visible
            Keys.onReturnPressed: action.clicked()
            Keys.onEnterPressed: action.clicked()
            Accessible.onPressAction: if (action.enabled) action.clicked()
            onClicked: {
                const group = sheet.group
                const node = sheet.node
                const unpin = sheet.pinned
                sheet.close()
                if (unpin) sheet.page.unpin()
                else sheet.page.pin(group, node)
            }
            // The ring beside the tint, not in it: the tint is transparent at rest.
            background: Item {
                Rectangle {
                    anchors.fill: parent
                    color: Theme.scheme.onSurface
                    opacity: action.down ? 0.08 : action.hovered ? 0.04 : 0
                }
                FocusRing { control: action; controlRadius: 0; anchors.margins: 1 }
            }
            contentItem: contentBody
            Item {
                id: contentBody
                Icon {
                    id: lockOpen
                    visible: sheet.pinned
                    anchors.left: parent.left
                    anchors.leftMargin: 24
                    anchors.verticalCenter: parent.verticalCenter
                    name: "lock_open"
                    size: 24
                    color: Theme.scheme.onSurfaceVariant
                }
                PushPinIcon {
                    visible: !sheet.pinned
                    anchors.left: parent.left
                    anchors.leftMargin: 26
                    anchors.verticalCenter: parent.verticalCenter
                    size: 20
                    filled: true
                    color: Theme.scheme.onSurfaceVariant
                }
                Column {
                    id: actionTexts
                    anchors.left: parent.left
                    anchors.leftMargin: 64
                    width: parent.width - 88
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        width: parent.width
                        text: sheet.pinned ? L10n.unpinNode : L10n.lockUseOnly
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignLeft
                        font: Theme.bodyLarge
                        color: Theme.scheme.onSurface
                    }
                    Text {
                        width: parent.width
                        text: sheet.pinned ? L10n.unpinNodeDesc : L10n.lockUseOnlyDesc
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignLeft
                        wrapMode: Text.Wrap
                        font: Theme.bodySmall
                        color: Theme.scheme.onSurfaceVariant
                    }
                }
            }
        }
    }
}
