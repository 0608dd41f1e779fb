import QtQuick
import Pelko

Rectangle {
    color: Theme.scheme.surface
    CommonScaffold {
        id: s
        anchors.fill: parent
        title: "Settings"
        isLoading: true
        searchState: ({ onSearch: function () {}, autoAddSearch: true, query: undefined })
        Component.onCompleted: { addKeyword("tcp"); addKeyword("example.com") }
        Column {
            width: parent.width
            ListItem { width: parent.width; title: "Switch row"; subtitle: "Never stores its flag"
                delegate: ListSwitchDelegate { value: true } }
            ListItem { width: parent.width; title: "Options row"; delegate: OptionsDelegate { title: "Mode" } }
            ListItem { width: parent.width; title: "Radio row"; delegate: ListRadioDelegate { value: 1; groupValue: 1 } }
        }
    }
}
