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
    required property string groupType
    required property string name
    required property string type
    required property string desc
    required property bool selected
    required property var delay
    readonly property var lines: page.lineHeights
    // The version is read only so the mark follows a new stored choice.
    readonly property bool pinned: (groupType === "URLTest" || groupType === "Fallback")
                                   && page.storedChoicesVersion >= 0 && page.isStoredChoice(groupName, name)
    // The delay as plain values, which tell only a real change: a row of
    // cards handed a new list for one node's delay result leaves the other
    // cards' delay elements alone.
    readonly property bool delayKnown: delay !== undefined && delay !== null
    readonly property real delayMs: delayKnown ? delay : 0
    readonly property string delayLook: page.delayLook(delayKnown, delayMs)
    readonly property string delayText: page.delayText(delayKnown, delayMs)
    readonly property color delayColour: page.delayColour(delayKnown, delayMs)
    readonly property bool delayTapTests: page.delayTapTests(delayKnown, delayMs)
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
            height: card.lines.bodyMedium * (card.page.cardType === 2 ? 1 : 2)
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
                height: card.lines.bodySmall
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
                size: card.lines.labelSmall
                onTested: card.page.testNode(card.groupName, card.name)
            }
        }
        // The smaller cards: type and delay on one row.
        Item {
            visible: card.page.cardType !== 0
            width: parent.width
            height: card.lines.bodySmall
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
                size: card.lines.labelSmall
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
