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
    required property string name
    required property string type
    required property string desc
    required property bool selected
    // The user's own choice in a group that otherwise picks by itself.
    required property bool pinned
    // The delay element, computed for the card: "untested" | "testing" |
    // "timeout" | "fast" | "slow", the "N ms" text, its colour, and whether
    // a tap tests the node. Plain values tell only a real change, so a delay
    // result leaves the other cards' delay elements alone.
    required property string delayLook
    required property string delayText
    required property color delayColour
    required property bool delayTapTests
    objectName: "proxyCard_" + name
    isSelected: selected
    accessibleName: name
    pressAction: function () { card.page.tapNode(card.groupName, card.name) }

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
            objectName: "proxyName_" + card.name
            width: parent.width
            height: card.page.bodyMediumLine * (card.page.cardType === 2 ? 1 : 2)
            text: card.name
            font: Theme.bodyMedium
            color: card.foregroundColor
            textFormat: Text.PlainText
            maximumLineCount: card.page.cardType === 2 ? 1 : 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
        }
        Item { width: 1; height: 8 }
        // The standard card: description line, then the delay.
        Column {
            visible: card.page.cardType === 0
            width: parent.width
            Text {
                width: parent.width
                height: card.page.bodySmallLine
                text: card.desc
                textFormat: Text.PlainText
                font: Theme.bodySmall
                color: card.foregroundColor
                opacity: 0.8
                elide: Text.ElideRight
            }
            Item { width: 1; height: 6 }
            DelayElement {
                node: card.name
                look: card.delayLook
                text: card.delayText
                colour: card.delayColour
                tapTests: card.delayTapTests
                size: card.page.labelSmallLine
                onTested: card.page.testNode(card.groupName, card.name)
            }
        }
        // The smaller cards: type and delay on one row.
        Item {
            visible: card.page.cardType !== 0
            width: parent.width
            height: card.page.bodySmallLine
            Text {
                anchors.left: parent.left
                anchors.right: smallDelay.left
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                text: card.type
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
                node: card.name
                look: card.delayLook
                text: card.delayText
                colour: card.delayColour
                tapTests: card.delayTapTests
                size: card.page.labelSmallLine
                onTested: card.page.testNode(card.groupName, card.name)
            }
        }
    }

    // The delay element: a bolt that tests the node, a spinner while it is
    // tested, or the result in its colour.
    component DelayElement: Item {
        id: element
        property string node
        property string look
        property string text
        property color colour
        property bool tapTests
        property real size
        signal tested()
        implicitWidth: element.look === "untested" || element.look === "testing" ? element.size : result.implicitWidth
        implicitHeight: size
        Icon {
            objectName: "proxyDelayTest_" + element.node
            visible: element.look === "untested"
            name: "bolt"
            size: element.size
            width: element.size
            height: element.size
            color: Theme.scheme.onSurfaceVariant
        }
        Item {
            objectName: "proxyDelayTesting_" + element.node
            visible: element.look === "testing"
            width: element.size
            height: element.size
            CommonCircleLoading { anchors.centerIn: parent; scale: element.size / width }
        }
        Text {
            id: result
            objectName: "proxyDelay_" + element.node
            visible: element.look !== "untested" && element.look !== "testing"
            anchors.verticalCenter: parent.verticalCenter
            text: element.look === "timeout" ? "Timeout" : element.text
            textFormat: Text.PlainText
            font: Theme.labelSmall
            color: element.colour
            elide: Text.ElideRight
        }
        TapHandler {
            enabled: element.tapTests
            onTapped: element.tested()
        }
    }

    Rectangle {
        objectName: "proxyPin_" + card.name
        visible: card.pinned
        // The top right corner in either direction: mirrored, it would
        // cover the start of a name written left to right.
        LayoutMirroring.enabled: false
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        width: pinIcon.width + 8
        height: pinIcon.height + 8
        radius: height / 2
        color: Theme.scheme.secondaryContainer
        SelectIcon { id: pinIcon; anchors.centerIn: parent }
    }
}
