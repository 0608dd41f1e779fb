pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App
import QtQuick.Controls.Basic

// The rows of a connections or requests page in a lazily built list; a tap
// opens the row's details in a side sheet (a page in narrow windows). With
// `follow` the list keeps to its newest row, at the top, until the user
// scrolls by wheel, drag, flick or the scroll bar (`userScrolled`); moves
// made here are not the user's.
Item {
    id: root
    required property TrackerRowsModel rows
    property bool closable: false
    property string detailsTitle: ""
    property bool follow: false
    property Item sheetHost: null
    readonly property ListView view: list
    signal keywordPicked(string name)
    signal closeRequested(string id)
    signal userScrolled()

    function openDetails(row: int) {
        const sheets = root.sheetHost ? root.sheetHost : _nearest("lastSheet")
        if (!sheets) return null
        const content = sheets["showExtend"](Qt.createComponent("TrackerInfoDetailView.qml"), null, {})
        if (!content) return null
        content.title = root.detailsTitle
        content.items = root.rows.details(row)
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

    // To the newest row, in 200 ms easing out, after the frame that shows
    // the change; nothing when already there.
    function toNewest() {
        ViewContext.later(root, function () {
            list.forceLayout()
            const top = list.originY
            if (list.contentY === top) return
            toTop.to = top
            toTop.restart()
        })
    }
    onFollowChanged: if (follow) toNewest()
    Connections {
        target: root.rows
        function onRowsInserted() { if (root.follow) root.toNewest() }
        function onRowsRemoved() { if (root.follow) root.toNewest() }
        function onModelReset() { if (root.follow) root.toNewest() }
    }
    NumberAnimation {
        id: toTop
        target: list
        property: "contentY"
        duration: 200
        easing.type: Easing.BezierSpline
        easing.bezierCurve: Curves.easeOut
    }

    ListView {
        id: list
        objectName: "trackerList"
        anchors.fill: parent
        model: root.rows
        clip: true
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        onMovementStarted: {
            toTop.stop()
            root.userScrolled()
        }
        ScrollBar.vertical: CommonScrollBar {
            id: bar
            onPressedChanged: if (pressed) { toTop.stop(); root.userScrolled() }
        }
        delegate: TrackerInfoItem {
            width: list.width
            closable: root.closable
            onClicked: root.openDetails(index)
            onKeywordPicked: (name) => root.keywordPicked(name)
            onCloseRequested: (id) => root.closeRequested(id)
        }
    }
}
