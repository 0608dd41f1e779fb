pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import QtQuick.Controls.Basic

// The frame of a full page: app bar with title, actions and a thin loading
// bar, an optional search mode with keyword chips, and a floating action button
// that collapses while the user scrolls toward the end.
Rectangle {
    id: root
    property string title: ""
    property bool isLoading: false
    property alias actions: actionHolder.data
    property Component floatingActionButton
    // {onSearch: function(text), autoAddSearch: bool, query: string|undefined}
    property var searchState: null
    property var keywordsUpdate: null
    // A ready app bar replaces the built-in one (no title, actions or search).
    property Component appBar
    property Flickable scrollTarget: null
    default property alias body: bodySlot.data
    color: Theme.scheme.surface
    // Lets rows below find their page frame (ViewContext.commonScaffoldState).
    readonly property bool isCommonScaffold: true

    // Where the back button goes back; the nearest navigator by default.
    property var navigator: null

    // State, created from the parameters once and then owned here.
    property bool loading: isLoading
    property bool fabExtended: true
    property var keywords: []
    readonly property bool isSearching: search.searching
    // The implied back button: shown while this page can be left backwards,
    // i.e. it sits in a navigator above that navigator's first page.
    readonly property bool canGoBack: _nav !== null && _nav.depth > 1 && !_within(_nav.get(0))

    onIsLoadingChanged: loading = isLoading

    ScaffoldSearch {
        id: search
        searchState: root.searchState
        enabled: root.appBar === null
    }

    property var _nav: navigator
    onNavigatorChanged: _nav = navigator
    // Pushed pages get their place in the navigator after they are made.
    Component.onCompleted: {
        _reportKeywords()
        if (!_nav) ViewContext.later(root, function () { if (!root._nav) root._nav = ViewContext.navigatorFor(root) })
    }
    function _within(item) {
        for (let p = root; p; p = p.parent) if (p === item) return true
        return false
    }
    function goBack() { if (_nav) _nav.back() }

    function addKeyword(k) {
        if (keywords.indexOf(k) >= 0) return
        keywords = keywords.concat([k])
    }
    function removeKeyword(k) {
        const i = keywords.indexOf(k)
        if (i < 0) return
        const next = keywords.slice()
        next.splice(i, 1)
        keywords = next
    }
    function enterSearching() { search.enter() }
    function handleExitSearching() { search.exit() }
    function closeSearch() { search.close() }
    // The page's pop guard: a back request in search mode only leaves it.
    function tryPop() { return search.tryPop() }

    onKeywordsChanged: _reportKeywords()
    function _reportKeywords() {
        if (keywordsUpdate) { const list = keywords; ViewContext.later(root, function () { root.keywordsUpdate.call(root, list) }) }
    }

    // While searching the window's back handling is suspended; a back request
    // then leaves search mode.
    property int _blockToken: 0
    onIsSearchingChanged: {
        if (isSearching) {
            _blockToken = BackBlock.blockWith(function () { root.handleExitSearching() })
            searchField.forceActiveFocus()
        } else if (_blockToken) {
            BackBlock.release(_blockToken)
            _blockToken = 0
        }
    }
    Component.onDestruction: if (_blockToken) BackBlock.release(_blockToken)

    // User scrolls toward the end collapse the button, toward the start expand it.
    property real _lastContentY: 0
    Connections {
        target: root.scrollTarget
        function onContentYChanged() {
            const f = root.scrollTarget
            if (f.dragging || f.flicking || f.moving) {
                if (f.contentY > root._lastContentY) root.fabExtended = false
                else if (f.contentY < root._lastContentY) root.fabExtended = true
            }
            root._lastContentY = f.contentY
        }
    }

    Item {
        id: appBarSlot
        width: parent.width
        height: root.appBar ? (customBar.item ? (customBar.item as Item).implicitHeight : 56) : 56
        z: 1
        Loader { id: customBar; active: root.appBar !== null; sourceComponent: root.appBar; width: parent.width }
        Rectangle {
            id: builtIn
            visible: root.appBar === null
            anchors.fill: parent
            color: root.isSearching ? (Theme.scheme.isDark ? "#212121" : "#ffffff") : root.color
            IconButton {
                id: backArrow
                objectName: "searchBack"
                visible: root.isSearching
                anchors.left: parent.left; anchors.leftMargin: 4; anchors.verticalCenter: parent.verticalCenter
                iconName: "arrow_back"
                text: L10n.back
                iconColor: "#9e9e9e"
                onClicked: root.handleExitSearching()
            }
            IconButton {
                id: backButton
                objectName: "backButton"
                visible: !root.isSearching && root.canGoBack
                anchors.left: parent.left; anchors.leftMargin: 4; anchors.verticalCenter: parent.verticalCenter
                iconName: "arrow_back"
                text: L10n.back
                iconColor: Theme.scheme.onSurface
                onClicked: root.goBack()
            }
            Text {
                id: titleText
                objectName: "scaffoldTitle"
                visible: !root.isSearching
                anchors.left: parent.left
                anchors.leftMargin: backButton.visible ? 4 + backButton.width + 8 : 16
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - actionsRow.width - anchors.leftMargin - 8
                Accessible.role: Accessible.Heading
                // A heading takes no name from its text by itself.
                Accessible.name: root.title
                Accessible.ignored: !visible
                text: root.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.titleLarge
                color: Theme.scheme.onSurface
            }
            TextField {
                id: searchField
                objectName: "searchField"
                visible: root.isSearching
                anchors.left: parent.left
                anchors.leftMargin: 4 + backArrow.width + 8
                width: parent.width - actionsRow.width - anchors.leftMargin - 8
                anchors.verticalCenter: parent.verticalCenter
                placeholderText: L10n.search
                text: search.text
                font: Theme.titleLarge
                color: Theme.scheme.isDark ? "#ffffff" : "#000000"
                background: null
                onTextEdited: search.edit(text)
                Accessible.name: L10n.search
                Accessible.ignored: !visible
                Accessible.searchEdit: true
            }
            Row {
                id: actionsRow
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                // Actions with 4 between each two and 8 after the last.
                spacing: 4
                rightPadding: 8
                IconButton {
                    objectName: "searchButton"
                    visible: search.showsSearchButton
                    iconName: "search"
                    text: L10n.search
                    onClicked: root.enterSearching()
                }
                IconButton {
                    objectName: "searchClose"
                    visible: root.isSearching
                    iconName: "close"
                    text: qsTranslate("QPlatformTheme", "Close")
                    iconColor: "#9e9e9e"
                    onClicked: root.closeSearch()
                }
                Row { id: actionHolder; spacing: 4; visible: !root.isSearching }
            }
        }
        Item {
            objectName: "loadingBar"
            anchors.bottom: parent.bottom
            width: parent.width
            height: 4
            visible: root.loading
            clip: true
            Rectangle { anchors.fill: parent; color: Theme.scheme.surfaceContainerHighest }
            Rectangle {
                id: runner
                width: parent.width * 0.4; height: parent.height
                color: Theme.scheme.primary
                NumberAnimation on x { from: -runner.width; to: appBarSlot.width; duration: 1500
                    loops: Animation.Infinite; running: root.loading }
            }
        }
    }

    Flow {
        id: keywordArea
        objectName: "keywordArea"
        y: appBarSlot.height
        width: parent.width
        visible: root.keywords.length > 0
        height: visible ? implicitHeight : 0
        padding: visible ? 16 : 0
        spacing: 8
        Repeater {
            model: root.keywords
            delegate: CommonChip {
                required property string modelData
                objectName: "keyword_" + modelData
                label: modelData
                type: "delete"
                onChipPressed: root.removeKeyword(modelData)
            }
        }
    }

    Item {
        id: bodySlot
        y: keywordArea.y + keywordArea.height
        width: parent.width
        height: parent.height - y
    }

    Loader {
        id: fabLoader
        objectName: "fabSlot"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        sourceComponent: root.floatingActionButton
        onLoaded: if (item.hasOwnProperty("extendedSource"))
                      item.extendedSource = Qt.binding(function () { return root.fabExtended })
    }
}
