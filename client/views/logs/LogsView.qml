pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App
import QtQuick.Controls.Basic

// The application's recent log records, newest on top, filtered by level
// keywords and text, followed until the user scrolls; the export saves the
// whole ring whatever the filter shows.
CommonScaffold {
    id: view
    required property AppState appState
    required property string page
    required property string label
    required property LogsServices services
    readonly property LogsPage model: services ? services.createLogsPage() : null
    readonly property bool following: model ? model.autoScrollToEnd : false
    objectName: "logsView"
    title: L10n.logs
    searchState: ({ onSearch: function (text) { if (view.model) view.model.setQuery(text) },
                    autoAddSearch: true, query: undefined })
    keywordsUpdate: function (list) { if (view.model) view.model.setKeywords(list) }
    Component.onDestruction: if (model) model.destroy()

    actions: [
        IconButton {
            objectName: "exportLogs"
            iconName: "save_as"
            text: L10n.exportLogs
            onClicked: if (view.model) view.model.exportLogs()
        }
    ]

    NullStatus {
        objectName: "logsEmpty"
        anchors.fill: parent
        visible: !view.model || view.model.rows.count === 0
        label: L10n.nullTip(L10n.logs)
        // A file's component: an inline one here would be bound to this file,
        // which the status's loader cannot make.
        illustration: Qt.createComponent("qrc:/qt/qml/Pelko/LogEmptyIllustration.qml")
    }
    NewestFollower {
        id: follower
        list: rowsView
        follow: view.following
        onUserScrolled: if (view.model) view.model.autoScrollToEnd = false
    }
    ListView {
        id: rowsView
        objectName: "logList"
        anchors.fill: parent
        visible: view.model !== null && view.model.rows.count > 0
        model: view.model ? view.model.rows : null
        clip: true
        reuseItems: true
        // Rows arrive above the current row, which moves down with them; its
        // highlight (an empty item when none is given) would chase it at its
        // own speed and draw frames long after the last change.
        highlightFollowsCurrentItem: false
        boundsBehavior: Flickable.StopAtBounds
        // The oldest record scrolls clear of the round follow button, whose
        // corner held the last row's time.
        bottomMargin: follow.height + 2 * 16
        ScrollBar.vertical: CommonScrollBar {
            onPressedChanged: if (pressed) follower.userMoved()
        }
        delegate: LogItem {
            width: rowsView.width
            onKeywordPicked: (name) => view.addKeyword(name)
        }
    }
    FollowButton {
        id: follow
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        following: view.following
        onToggled: if (view.model) view.model.autoScrollToEnd = !view.model.autoScrollToEnd
    }
}
