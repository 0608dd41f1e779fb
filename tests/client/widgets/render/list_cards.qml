import QtQuick
import Pelko

Rectangle {
    color: Theme.scheme.surface
    Column {
        width: 380
        GenerateSection {
            width: parent.width; title: "General"; isFirst: true
            ListItem { width: parent.width; title: "Plain row" }
            ListItem { width: parent.width; title: "Second row" }
        }
        ListHeader { width: parent.width; title: "With actions"
            IconButton { iconName: "add" }
            IconButton { iconName: "more_vert" } }
        GenerateSectionV2 {
            width: parent.width - 16; x: 8; title: "Cards"
            ListItem { width: parent.width; title: "First" }
            ListItem { width: parent.width; title: "Middle" }
            ListItem { width: parent.width; title: "Last" }
        }
        Item { width: 1; height: 12 }
        CommonSelectedListItem { width: parent.width; title: "DOMAIN,example.com"; isSelected: true }
        CommonSelectedListItem { width: parent.width; title: "IP-CIDR,10.0.0.0/8" }
    }
    Column {
        x: 390; y: 20
        width: 350
        CommonSelectedInputListItem { width: parent.width; title: "First entry"; isFirst: true }
        CommonSelectedInputListItem { width: parent.width; title: "Selected entry"; isSelected: true }
        CommonSelectedInputListItem { width: parent.width; title: "Last entry"; isLast: true }
        Item { width: 1; height: 16 }
        CommonInputListItem { width: parent.width; title: "Single row group"; isFirst: true; isLast: true }
        Item { width: 1; height: 16 }
        CommonInputListItem { width: parent.width; title: "Dragged copy"; isDecorator: true }
        Item { width: 1; height: 16 }
        Row {
            spacing: 8
            CommonMinFilledButtonTheme { FilledButton { text: "Min filled" } }
            FilledButton { text: "Filled" }
            CommonMinIconButtonTheme { Row { IconButton { iconName: "edit" } IconButton { iconName: "delete" } } }
            IconButton { iconName: "edit" }
        }
    }
}
