import QtQuick
import Pelko

// A titled group of rows: the header only when there are rows, then the rows
// with hairline (zero-height) separators between them.
Column {
    id: root
    property string title: ""
    property bool isFirst: false
    default property alias items: rows.data
    readonly property bool hasItems: _visibleCount > 0
    property int _visibleCount: 0
    function _count() {
        let n = 0
        for (let i = 0; i < rows.children.length; ++i) if (rows.children[i].visible) ++n
        _visibleCount = n
    }

    ListHeader {
        objectName: "sectionHeader"
        width: root.width
        visible: root.hasItems && root.title !== ""
        height: visible ? implicitHeight : 0
        title: root.title
        // The first section of a page sits closer to the app bar.
        topInset: root.isFirst ? 8 * Theme.apFactor : 24 * Theme.mApFactor
    }
    Column {
        id: rows
        width: root.width
        onChildrenChanged: root._count()
        Component.onCompleted: root._count()
    }
}
