pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// The proxy profiles as a grid of cards, the current one marked: a tap makes
// a profile current; each card's menu acts on its profile; the app bar
// updates every subscription at once and opens the reorder sheet; the
// floating button adds a profile.
CommonScaffold {
    id: view
    required property AppState appState
    required property string page
    required property string label
    required property ProfilesServices services
    readonly property ProfilesPage model: services ? services.createProfilesPage() : null
    property Item dialogHost: null
    property Item sheetHost: null
    readonly property bool empty: !model || model.count === 0
    objectName: "profilesView"
    title: L10n.profiles
    isLoading: model ? model.loading : false
    scrollTarget: grid
    Component.onDestruction: if (model) model.destroy()

    actions: [
        IconButton {
            objectName: "profilesUpdateAll"
            visible: !view.empty
            iconName: "sync"
            text: L10n.sync
            onClicked: if (view.model) view.model.updateAll()
        },
        IconButton {
            objectName: "profilesSort"
            visible: !view.empty
            iconName: "sort"
            text: L10n.profilesSort
            onClicked: view.openReorder()
        }
    ]

    function _nearest(marker: string): Item {
        for (let p = view; p; p = p.parent) {
            if (p[marker] !== undefined) return p
            for (let i = 0; i < p.children.length; ++i)
                if (p.children[i][marker] !== undefined) return p.children[i]
        }
        return null
    }
    function _sheets(): Item { return view.sheetHost ? view.sheetHost : _nearest("lastSheet") }

    function openReorder() {
        const sheets = _sheets()
        if (!sheets || !view.model) return null
        view.model.beginReorder()
        const content = sheets["showSheet"](Qt.createComponent("ReorderableProfilesSheet.qml"), null, {})
        if (content) content.page = view.model
        return content
    }
    function openAdd() {
        const sheets = _sheets()
        if (!sheets) return null
        const content = sheets["showExtend"](Qt.createComponent("AddProfileView.qml"), null, {})
        if (content) content.services = view.services
        return content
    }
    // The profile editor in a sheet, over the profile as stored now.
    function openEdit(profileId: var) {
        const sheets = _sheets()
        if (!sheets || !view.services) return null
        const editor = view.services.createProfileEditor(profileId)
        if (!editor) return null
        const content = sheets["showExtend"](Qt.createComponent("EditProfileView.qml"), null, {})
        if (content) content.editor = editor
        else editor.destroy()
        return content
    }
    // The override page of the profile, over this one.
    function openOverrides(profileId: var) {
        const nav = ViewContext.navigatorFor(view) as Navigator
        if (!nav || !view.services) return null
        return nav.open(Qt.createComponent("qrc:/qt/qml/Pelko/App/OverridesView.qml"),
                        { services: view.services, profileId: profileId }, null)
    }
    function showFailures(messages: var) {
        const dialogs = view.dialogHost ? view.dialogHost : ViewContext.dialogHostFor(view)
        if (!dialogs) return null
        return dialogs["showCommonDialog"](Qt.createComponent("UpdatingMessagesDialog.qml"), { messages: messages }, null)
    }
    // The final configuration in the editor, read-only.
    function openPreview(title: string, text: string) {
        const nav = ViewContext.navigatorFor(view) as Navigator
        if (!nav) return null
        return nav.open(Qt.createComponent("qrc:/qt/qml/Pelko/App/EditorPage.qml"),
                        { title: title, text: text, language: "yaml" }, null)
    }
    Connections {
        target: view.model
        function onUpdateFailures(messages: var) { view.showFailures(messages) }
        function onPreviewReady(title: string, text: string) { view.openPreview(title, text) }
    }

    NullStatus {
        objectName: "profilesEmpty"
        anchors.fill: parent
        visible: view.empty
        label: L10n.nullProfileDesc
        illustration: Qt.createComponent("qrc:/qt/qml/Pelko/ProfileEmptyIllustration.qml")
    }

    Flickable {
        id: grid
        objectName: "profilesGrid"
        anchors.fill: parent
        visible: !view.empty
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: cells.height + 16 + 88
        readonly property real gap: Math.min(14, 14 * Theme.apFactor)
        // One column per 280 of width, at least one.
        readonly property int columns: Math.max(1, Math.floor(width / 280))
        readonly property real cellWidth: (width - 32 - (columns - 1) * gap) / columns
        Grid {
            id: cells
            x: 16
            y: 16
            columns: grid.columns
            columnSpacing: grid.gap
            rowSpacing: grid.gap
            Repeater {
                model: view.model
                delegate: ProfileItem {
                    width: grid.cellWidth
                    page: view.model
                    onEditRequested: (profileId) => view.openEdit(profileId)
                    onOverrideRequested: (profileId) => view.openOverrides(profileId)
                }
            }
        }
    }
    // Above the grid, clear of its last row (the grid leaves 88 below it).
    CommonFloatingActionButton {
        objectName: "profilesAdd"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        iconName: "add"
        label: L10n.addProfile
        extendedSource: view.fabExtended
        onClicked: view.openAdd()
    }
}
