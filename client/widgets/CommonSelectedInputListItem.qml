import QtQuick
import Pelko

// An entry of a selectable list input: while the list is selecting, a tap
// toggles the entry instead of opening it; the dragged copy takes no taps.
// The checkbox always toggles.
CommonInputListItem {
    id: root
    property bool isSelecting: false
    property var selectedAction: null
    property var openAction: null
    pressAction: isDecorator ? null : isSelecting ? selectedAction : openAction

    Item {
        width: 24
        height: 24
        CommonCheckBox {
            objectName: "selectedInputCheck"
            anchors.fill: parent
            value: root.isSelected
            accessibleName: root.title
            onChanged: if (root.selectedAction) root.selectedAction.call(root)
        }
    }
}
