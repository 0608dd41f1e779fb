pragma ComponentBehavior: Bound
import QtQuick
import Pelko.App

// One row of a group's cards in the list layout, `columns` cells 8 apart; a
// short last row keeps empty cells so every card is one column wide. The
// cells bind to the row's cards in typed roles: a pooled row handed other
// nodes makes no script values.
Row {
    id: row
    required property ProxiesPage page
    required property string groupName
    required property ProxyRowCards cards
    required property int columns
    required property real cellHeight
    spacing: 8

    Repeater {
        model: row.cards
        delegate: Item {
            id: cell
            required property bool present
            required property string name
            required property string type
            required property string desc
            required property bool selected
            required property bool pinned
            required property string delayLook
            required property string delayText
            required property color delayColour
            required property bool delayTapTests
            width: Math.max(0, (row.width - row.spacing * (row.columns - 1)) / Math.max(1, row.columns))
            height: row.cellHeight
            ProxyCard {
                visible: cell.present
                anchors.fill: parent
                page: row.page
                groupName: row.groupName
                name: cell.name
                type: cell.type
                desc: cell.desc
                selected: cell.selected
                pinned: cell.pinned
                delayLook: cell.delayLook
                delayText: cell.delayText
                delayColour: cell.delayColour
                delayTapTests: cell.delayTapTests
            }
        }
    }
}
