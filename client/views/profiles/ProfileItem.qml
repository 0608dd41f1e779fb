import QtQuick
import Pelko
import Pelko.App

// One profile's card: its label, the subscription's usage and the age of the
// last update; on the end side the menu button, or a spinner while the
// profile updates. A tap makes the profile current.
CommonCard {
    id: card
    required property ProfilesPage page
    required property var id
    required property string label
    required property bool subscription
    required property bool current
    required property bool busy
    required property string age
    required property real usage
    required property string usageText
    objectName: "profileCard_" + label
    isSelected: current
    accessibleName: label
    pressAction: function () { if (card.page) card.page.select(card.id) }
    // The grid opens the profile editor in a sheet.
    signal editRequested(var profileId)
    // And the override page.
    signal overrideRequested(var profileId)

    // Entries without sub-entries close the menu and then act.
    readonly property var menuItems: {
        const more = []
        more.push({ label: L10n.override, icon: "tune", onPressed: function () { card.overrideRequested(card.id) } })
        if (card.subscription)
            more.push({ label: L10n.copyLink, icon: "link", onPressed: function () { card.page.copyLink(card.id) } })
        more.push({ label: L10n.exportFile, icon: "file_download",
                    onPressed: function () { card.page.exportFile(card.id) } })
        const items = []
        items.push({ label: L10n.edit, icon: "edit", onPressed: function () { card.editRequested(card.id) } })
        items.push({ label: L10n.preview, icon: "visibility", onPressed: function () { card.page.preview(card.id) } })
        if (card.subscription)
            items.push({ label: L10n.sync, icon: "sync", onPressed: function () { card.page.sync(card.id) } })
        items.push({ label: L10n.more, icon: "more_horiz", subItems: more })
        items.push({ label: L10n.delete, icon: "delete", danger: true,
                     onPressed: function () { card.page.remove(card.id) } })
        return items
    }

    Item {
        width: card.width
        implicitHeight: Math.max(texts.implicitHeight, 40) + 24
        Column {
            id: texts
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: side.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Text {
                objectName: "profileLabel"
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: card.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.titleMedium
                color: Theme.scheme.onSurface
            }
            ProfileUsageBar {
                width: parent.width
                visible: card.usage >= 0
                usage: card.usage
                text: card.usageText
            }
            Text {
                objectName: "profileAge"
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: card.age
                textFormat: Text.PlainText
                font: Theme.labelSmall
                color: ColorExt.opacity60(Theme.scheme.onSurface)
            }
        }
        // The spinner and the menu button cross-fade while the profile updates.
        Item {
            id: side
            width: 40
            height: 40
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            Item {
                objectName: "profileBusy"
                anchors.fill: parent
                visible: opacity > 0
                opacity: card.busy ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 150 } }
                CommonCircleLoading { anchors.centerIn: parent; width: 24; height: 24 }
            }
            CommonPopupBox {
                id: menuBox
                anchors.fill: parent
                visible: opacity > 0
                opacity: card.busy ? 0 : 1
                Behavior on opacity { NumberAnimation { duration: 150 } }
                popup: Qt.createComponent("qrc:/qt/qml/Pelko/CommonPopupMenu.qml")
                IconButton {
                    objectName: "profileMenu_" + card.label
                    anchors.fill: parent
                    iconName: "more_vert"
                    text: L10n.more
                    onClicked: menuBox.open(undefined, card.menuItems)
                }
            }
        }
    }
}
