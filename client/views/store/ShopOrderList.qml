import QtQuick
import QtQuick.Controls.Basic
import Pelko
import Pelko.App

// A list shown ten rows a page. The page is clamped to the list's end when
// the list shrinks (after a refresh), so it never shows an empty page; each
// page starts at its top. The pager shows only with more than one page.
Item {
    id: list
    property int rowCount: 0
    // Made for each row of the page with `modelData`, the row's absolute index.
    property Component rowDelegate
    property real spacing: 16
    property int page: 0
    readonly property var range: ShopListPages.page(rowCount, page)
    onRangeChanged: if (range.page !== page) page = range.page

    function rows(): var {
        const out = []
        for (let i = list.range.first; i < list.range.last; ++i) out.push(i)
        return out
    }

    Flickable {
        id: scroller
        objectName: "shopListScroller"
        anchors.fill: parent
        anchors.bottomMargin: pager.visible ? pager.height : 0
        contentHeight: column.implicitHeight + 2 * list.spacing
        clip: true
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: CommonScrollBar {}
        Column {
            id: column
            x: list.spacing
            y: list.spacing
            width: scroller.width - 2 * list.spacing
            spacing: 12
            Repeater {
                model: list.rows()
                delegate: list.rowDelegate
            }
        }
    }
    Connections {
        target: list
        function onPageChanged() { scroller.contentY = 0 }
    }

    Row {
        id: pager
        objectName: "shopListPager"
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        height: 48
        spacing: 8
        visible: list.range.showsPager
        IconButton {
            objectName: "pagerPrevious"
            anchors.verticalCenter: parent.verticalCenter
            iconName: "chevron_left"
            text: L10n.previousPage
            ToolTip.visible: hovered
            ToolTip.text: L10n.previousPage
            enabled: list.range.hasPrevious
            onClicked: list.page = list.page - 1
        }
        Text {
            objectName: "pagerCaption"
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.pageRange(list.range.first + 1, list.range.last, list.rowCount)
            textFormat: Text.PlainText
            font: Theme.bodyMedium
            color: Theme.scheme.onSurfaceVariant
        }
        IconButton {
            objectName: "pagerNext"
            anchors.verticalCenter: parent.verticalCenter
            iconName: "chevron_right"
            text: L10n.nextPage
            ToolTip.visible: hovered
            ToolTip.text: L10n.nextPage
            enabled: list.range.hasNext
            onClicked: list.page = list.page + 1
        }
    }
}
