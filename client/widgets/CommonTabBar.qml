pragma ComponentBehavior: Bound
import QtQuick
import Pelko

// The segmented control (the painted row and its gestures are C++), with the
// tree screen readers walk: a page tab list holding one tab per segment, each
// named by its label, selected with groupValue, and picked by its press action.
CommonTabBarItem {
    id: root
    // What the list as a whole is about, for screen readers.
    property string accessibleName: ""

    Accessible.role: Accessible.PageTabList
    Accessible.name: accessibleName
    Accessible.ignored: !visible

    Repeater {
        model: root.values.length
        delegate: Item {
            id: segment
            required property int index
            // Through the call: the list's entry by index, stored in a rect
            // property, stayed an empty rect, and a tab of no size reports
            // the whole strip as its place to a reader.
            readonly property rect area: root.segmentRects.length > index ? root.segmentRect(index) : Qt.rect(0, 0, 0, 0)
            objectName: "tabBarSegment_" + index
            x: area.x
            y: area.y
            width: area.width
            height: area.height
            enabled: root.segmentEnabled[index] ?? true
            Accessible.role: Accessible.PageTab
            Accessible.name: root.labels[index] ?? String(root.values[index])
            Accessible.ignored: !visible
            Accessible.selectable: true
            Accessible.selected: root.selectedIndex === index
            Accessible.focusable: true
            Accessible.focused: root.activeFocus && root.focusedIndex === index
            Accessible.onPressAction: root.activate(index)
        }
    }
}
