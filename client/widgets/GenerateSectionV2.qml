pragma ComponentBehavior: Bound
import QtQuick
import Pelko

// A titled group of rows drawn as slightly separated filled cards: the group's
// outer corners round 18, the inner ones 4, 2 between cards. The cards take no
// presses of their own; the rows keep theirs.
Column {
    id: root
    property string title: ""
    default property alias items: rows.data
    readonly property bool hasItems: _shown.length > 0
    property var _shown: []
    function _collect() {
        const shown = []
        for (let i = 0; i < rows.children.length; ++i) if (rows.children[i].visible) shown.push(rows.children[i])
        _shown = shown
        // A row's press highlight keeps to its card's corners.
        for (let j = 0; j < shown.length; ++j) {
            const row = shown[j]
            if (row.topLeftRadius === undefined) continue
            const top = j === 0 ? 18 : 4
            const bottom = j === shown.length - 1 ? 18 : 4
            row.topLeftRadius = top
            row.topRightRadius = top
            row.bottomLeftRadius = bottom
            row.bottomRightRadius = bottom
        }
    }

    ListHeader {
        objectName: "sectionHeader"
        width: root.width
        visible: root.hasItems
        height: visible ? implicitHeight : 0
        title: root.title
    }
    Item {
        objectName: "sectionBlock"
        width: root.width
        height: rows.implicitHeight
        visible: root.hasItems
        Repeater {
            model: root._shown
            delegate: SuperellipseShape {
                required property var modelData
                required property int index
                objectName: "sectionCard"
                y: modelData.y
                width: root.width
                height: modelData.height
                color: Theme.scheme.surfaceContainerHigh
                readonly property real topRadius: index === 0 ? 18 : 4
                readonly property real bottomRadius: index === root._shown.length - 1 ? 18 : 4
                topLeftRadius: topRadius; topRightRadius: topRadius
                bottomLeftRadius: bottomRadius; bottomRightRadius: bottomRadius
            }
        }
        Column {
            id: rows
            width: parent.width
            spacing: 2
            onChildrenChanged: root._collect()
            Component.onCompleted: root._collect()
        }
    }
}
