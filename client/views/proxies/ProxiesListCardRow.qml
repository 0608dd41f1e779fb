pragma ComponentBehavior: Bound
import QtQuick
import Pelko.App

// One row of a group's cards in the list layout, `columns` cells 8 apart; a
// short last row keeps empty cells so every card is one column wide. Each
// cell's card reads its row's card view, which the row keeps while the list
// hands it other nodes: a rebind writes nothing into QML properties.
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
            required property ProxyCardView view
            width: Math.max(0, (row.width - row.spacing * (row.columns - 1)) / Math.max(1, row.columns))
            height: row.cellHeight
            ProxyCard {
                visible: cell.view.present
                anchors.fill: parent
                page: row.page
                groupName: row.groupName
                view: cell.view
            }
        }
    }
}
