import QtQuick
import Pelko

Rectangle {
    id: root
    color: Theme.scheme.surface
    Component {
        id: menu
        CommonPopupMenu {
            items: [
                { label: "Edit", icon: "edit", onPressed: function () {} },
                { label: "Preview", icon: "visibility", onPressed: function () {} },
                { label: "More", icon: "more_horiz", subItems: [ { label: "Export", onPressed: function () {} } ] },
                { label: "Unavailable" },
                { label: "Delete", icon: "delete", danger: true, onPressed: function () {} }
            ]
        }
    }
    Component { id: target; IconButton { property var openAction; iconName: "more_vert"; onClicked: openAction() } }
    CommonPopupBox { id: box; x: 600; y: 120; targetBuilder: target; popup: menu }
    Component.onCompleted: Qt.callLater(function () { box.open() })
}
