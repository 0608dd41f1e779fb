pragma ComponentBehavior: Bound
import QtQuick
import Pelko.App

// One row of a group's cards in the list layout, `columns` cells 8 apart; a
// short last row keeps empty cells so every card is one column wide.
Row {
    id: row
    required property ProxiesPage page
    required property string groupName
    required property string groupType
    // [{name, type, desc, selected, delay}] of the row's nodes.
    required property var cards
    required property int columns
    required property real cellHeight
    spacing: 8

    Repeater {
        model: row.columns
        delegate: Item {
            id: cell
            required property int index
            readonly property var node: cell.index < row.cards.length ? row.cards[cell.index] : null
            width: Math.max(0, (row.width - row.spacing * (row.columns - 1)) / Math.max(1, row.columns))
            height: row.cellHeight
            ProxyCard {
                visible: cell.node !== null
                anchors.fill: parent
                page: row.page
                groupName: row.groupName
                groupType: row.groupType
                name: cell.node ? cell.node.name : ""
                type: cell.node ? cell.node.type : ""
                desc: cell.node ? cell.node.desc : ""
                selected: cell.node ? cell.node.selected : false
                delay: cell.node ? cell.node.delay : undefined
            }
        }
    }
}
