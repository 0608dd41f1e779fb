import QtQuick
import Pelko
import Pelko.App
import QtQuick.Templates as T

// A group's header in the list layout, and the pinned copy over the list:
// icon, name, type and the node the group uses, and while unfolded its
// locate and delay-test buttons; the card and the chevron fold the group.
CommonCard {
    id: header
    required property ProxiesPage page
    required property string groupName
    required property string groupType
    required property string groupIcon
    required property string selectedName
    required property bool unfolded
    // An item of the list (false: the pinned copy, which does not animate in).
    property bool isItem: true
    // The version is read only so the flag follows the page's set.
    readonly property bool testing: page.testingVersion >= 0 && page.isTestingGroup(groupName)
    signal foldToggled()
    signal locateRequested()
    objectName: (isItem ? "proxiesHeader_" : "proxiesPinnedHeader_") + groupName
    type: "filled"
    cornerRadius: 18 * Theme.apFactor
    animateIn: isItem
    accessibleName: groupName
    pressAction: function () { header.foldToggled() }

    // Sized from the card, not anchored in its body, which takes its height
    // from what it holds. Placed by anchors, which mirror right to left.
    Item {
        id: content
        x: 8
        y: 8
        width: Math.max(0, header.width - 16)
        height: Math.max(0, header.height - 16)

        // 1: the group's icon by the icon style, then 16 apart.
        Item {
            id: lead
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: header.page.iconStyle === ProxiesPage.IconOnTile ? content.height
                 : header.page.iconStyle === ProxiesPage.IconAlone ? Math.max(0, content.height - 8) : 0
            height: width
            Rectangle {
                objectName: "proxiesHeaderTile_" + header.groupName
                visible: header.page.iconStyle === ProxiesPage.IconOnTile
                anchors.fill: parent
                radius: 12
                color: Theme.scheme.secondaryContainer
                CommonTargetIcon {
                    anchors.centerIn: parent
                    size: Math.max(0, content.height - 12 * Theme.apFactor)
                    src: header.groupIcon
                }
            }
            CommonTargetIcon {
                objectName: "proxiesHeaderIcon_" + header.groupName
                visible: header.page.iconStyle === ProxiesPage.IconAlone
                anchors.fill: parent
                size: lead.width
                src: header.groupIcon
            }
        }

        // 2: name, then type and the node the group uses.
        Column {
            anchors.left: lead.right
            anchors.leftMargin: header.page.iconStyle !== ProxiesPage.IconNone ? 16 : 0
            anchors.right: trailing.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Text {
                width: parent.width
                text: header.groupName
                textFormat: Text.PlainText
                font: Theme.titleMedium
                color: Theme.scheme.onSurface
                elide: Text.ElideRight
            }
            Text {
                objectName: "proxiesHeaderLine_" + header.groupName
                width: parent.width
                text: header.groupType + (header.selectedName !== "" ? " · " + header.selectedName : "")
                textFormat: Text.PlainText
                font: Theme.labelMedium
                color: Theme.scheme.onSurfaceVariant
                opacity: 0.8
                elide: Text.ElideRight
            }
        }

        // 3 and 4: locate and delay test while unfolded, then the fold button;
        // all 40 tall, so the row needs no vertical anchors inside it.
        Row {
            id: trailing
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            height: 40
            spacing: 0
            IconButton {
                objectName: "proxiesHeaderLocate_" + header.groupName
                visible: header.unfolded
                iconName: "adjust"
                text: L10n.proxies
                contentItem: Icon { name: "adjust"; size: 19; color: Theme.scheme.onSurfaceVariant }
                onClicked: header.locateRequested()
            }
            Item { visible: header.unfolded; width: 2; height: 40 }
            IconButton {
                objectName: "proxiesHeaderDelayTest_" + header.groupName
                visible: header.unfolded
                iconName: "network_ping"
                text: L10n.delayTest
                // Dimmed, not disabled, while its test runs: a disabled
                // button lets the press through to the card, which folds.
                opacity: header.testing ? 0.38 : 1
                contentItem: Icon { name: "network_ping"; size: 20; color: Theme.scheme.onSurfaceVariant }
                onClicked: if (!header.testing) header.page.testGroup(header.groupName)
            }
            Item { width: 6; height: 40 }
            T.AbstractButton {
                id: fold
                objectName: "proxiesHeaderFold_" + header.groupName
                implicitWidth: 40
                implicitHeight: 40
                Accessible.name: header.groupName
                Accessible.role: Accessible.Button
                Accessible.ignored: !visible
                Keys.onReturnPressed: fold.clicked()
                Keys.onEnterPressed: fold.clicked()
                Accessible.onPressAction: if (fold.enabled) fold.clicked()
                onClicked: header.foldToggled()
                background: Rectangle {
                    radius: UiGeometry.pillRadius(width, Screen.devicePixelRatio)
                    color: Theme.scheme.secondaryContainer
                    Rectangle {
                        anchors.fill: parent
                        radius: UiGeometry.pillRadius(width, Screen.devicePixelRatio)
                        color: Theme.scheme.onSecondaryContainer
                        opacity: fold.down ? 0.1 : fold.hovered ? 0.08 : 0
                    }
                    FocusRing { control: fold; controlRadius: width / 2 }
                }
                contentItem: CommonExpandIcon {
                    expand: header.unfolded
                    size: 24
                    color: Theme.scheme.onSecondaryContainer
                }
            }
        }
    }
}
