pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App
import QtQuick.Controls.Basic

// The rows of a connections or requests page in a lazily built list; a tap
// opens the row's details in a side sheet (a page in narrow windows). With
// `follow` the list keeps to its newest row, at the top, until the user
// scrolls (`userScrolled`).
Item {
    id: root
    required property TrackerRowsModel rows
    property bool closable: false
    property string detailsTitle: ""
    property bool follow: false
    property Item sheetHost: null
    readonly property ListView view: rowsView
    signal keywordPicked(string name)
    signal closeRequested(string id)
    signal userScrolled()

    function openDetails(id: string) {
        const sheets = root.sheetHost ? root.sheetHost : _nearest("lastSheet")
        if (!sheets) return null
        const content = sheets["showExtend"](Qt.createComponent("TrackerInfoDetailView.qml"), null, {})
        if (!content) return null
        content.title = root.detailsTitle
        content.items = root.rows.detailsOf(id)
        return content
    }
    // The nearest item that is this one, an ancestor, or a direct child of
    // one of them, and has the property `marker`.
    function _nearest(marker: string): Item {
        for (let p = root; p; p = p.parent) {
            if (p[marker] !== undefined) return p
            for (let i = 0; i < p.children.length; ++i)
                if (p.children[i][marker] !== undefined) return p.children[i]
        }
        return null
    }

    NewestFollower {
        id: follower
        list: rowsView
        follow: root.follow
        onUserScrolled: root.userScrolled()
    }

    ListView {
        id: rowsView
        objectName: "trackerList"
        anchors.fill: parent
        model: root.rows
        clip: true
        reuseItems: true
        // Rows arrive above the current row, which moves down with them; its
        // highlight (an empty item when none is given) would chase it at its
        // own speed and draw frames long after the last change.
        highlightFollowsCurrentItem: false
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: CommonScrollBar {
            onPressedChanged: if (pressed) follower.userMoved()
        }
        delegate: TrackerInfoItem {
            width: rowsView.width
            closable: root.closable
            onClicked: root.openDetails(entryId)
            onKeywordPicked: (name) => root.keywordPicked(name)
            onCloseRequested: (id) => root.closeRequested(id)
        }
    }
}
