import QtQuick
import Pelko
import Pelko.App

// One node of a group: its name, its type or description, its latest delay,
// the group's selected mark and, for automatic groups, the pin of the user's
// own choice. The card fills exactly the cell height the page lays out, so a
// scroll to a row lands on the card itself.
CommonCard {
    id: card
    required property ProxiesPage page
    required property string groupName
    // What the card shows, in typed properties kept in C++ (see ProxyCardView):
    // its node, the selected and pinned marks, and the delay element's look
    // ("untested" | "testing" | "timeout" | "fast" | "slow"), text, colour and
    // whether a tap tests the node. They tell only a real change, so a delay
    // result leaves the other cards' delay elements alone.
    required property ProxyCardView view
    objectName: "proxyCard_" + view.name
    isSelected: view.selected
    accessibleName: view.name
    pressAction: function () { card.page.tapNode(card.groupName, card.view.name) }

    // Centred on the card, not on its body: the body takes its height from
    // what it holds, and anchoring to its centre made a binding loop that
    // laid every new card out twice.
    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        y: Math.max(0, (card.height - height) / 2)
        spacing: 0
        Text {
            objectName: "proxyName_" + card.view.name
            width: parent.width
            height: card.page.bodyMediumLine * (card.page.cardType === ProxiesPage.CardMin ? 1 : 2)
            text: card.view.name
            font: Theme.bodyMedium
            color: card.foregroundColor
            textFormat: Text.PlainText
            maximumLineCount: card.page.cardType === ProxiesPage.CardMin ? 1 : 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
        }
        Item { width: 1; height: 8 }
        // The standard card: description line, then the delay.
        Column {
            visible: card.page.cardType === ProxiesPage.CardExpand
            width: parent.width
            Text {
                width: parent.width
                height: card.page.bodySmallLine
                text: card.view.desc
                textFormat: Text.PlainText
                font: Theme.bodySmall
                color: card.foregroundColor
                opacity: 0.8
                elide: Text.ElideRight
            }
            Item { width: 1; height: 6 }
            DelayElement {
                view: card.view
                size: card.page.labelSmallLine
                onTested: card.page.testNode(card.groupName, card.view.name)
            }
        }
        // The smaller cards: type and delay on one row.
        Item {
            visible: card.page.cardType !== ProxiesPage.CardExpand
            width: parent.width
            height: card.page.bodySmallLine
            Text {
                anchors.left: parent.left
                anchors.right: smallDelay.left
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                text: card.view.type
                textFormat: Text.PlainText
                font: Theme.bodySmall
                color: card.foregroundColor
                opacity: 0.8
                elide: Text.ElideRight
            }
            DelayElement {
                id: smallDelay
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                view: card.view
                size: card.page.labelSmallLine
                onTested: card.page.testNode(card.groupName, card.view.name)
            }
        }
    }

    // The delay element: a bolt that tests the node, a spinner while it is
    // tested, or the result in its colour.
    component DelayElement: Item {
        id: element
        required property ProxyCardView view
        property real size
        signal tested()
        implicitWidth: element.view.delayLook === "untested" || element.view.delayLook === "testing" ? element.size : result.implicitWidth
        implicitHeight: size
        Icon {
            objectName: "proxyDelayTest_" + element.view.name
            visible: element.view.delayLook === "untested"
            name: "bolt"
            size: element.size
            width: element.size
            height: element.size
            color: Theme.scheme.onSurfaceVariant
        }
        Item {
            objectName: "proxyDelayTesting_" + element.view.name
            visible: element.view.delayLook === "testing"
            width: element.size
            height: element.size
            CommonCircleLoading { anchors.centerIn: parent; scale: element.size / width }
        }
        Text {
            id: result
            objectName: "proxyDelay_" + element.view.name
            visible: element.view.delayLook !== "untested" && element.view.delayLook !== "testing"
            anchors.verticalCenter: parent.verticalCenter
            text: element.view.delayLook === "timeout" ? "Timeout" : element.view.delayText
            textFormat: Text.PlainText
            font: Theme.labelSmall
            color: element.view.delayColour
            elide: Text.ElideRight
        }
        TapHandler {
            enabled: element.view.delayTapTests
            onTapped: element.tested()
        }
    }

    Rectangle {
        objectName: "proxyPin_" + card.view.name
        visible: card.view.pinned
        // The top right corner in either direction: mirrored, it would
        // cover the start of a name written left to right.
        LayoutMirroring.enabled: false
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        width: pinIcon.width + 8
        height: pinIcon.height + 8
        radius: UiGeometry.pillRadius(height, Screen.devicePixelRatio)
        color: Theme.scheme.secondaryContainer
        SelectIcon { id: pinIcon; anchors.centerIn: parent }
    }
}
