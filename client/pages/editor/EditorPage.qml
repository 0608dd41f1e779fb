import QtQuick
import Pelko
import Pelko.App

// A configuration text with colours, line numbers and fold markers, find, and,
// when the caller gives a save handler, editing with undo and redo. Leaving
// asks the leave handler when there is one, and waits for its answer.
CommonPopScope {
    id: page
    property string title: ""
    property string text: ""
    property string language: "yaml"
    // function(title, text): without one the page is read-only.
    property var saveHandler: null
    // function(title, text) -> bool or Promise<bool>
    property var leaveHandler: null
    property bool narrow: width <= 600
    readonly property bool readOnly: saveHandler === null
    readonly property alias editor: textView
    readonly property alias document: model
    property bool findOpen: false
    objectName: "editorPage"
    popAction: function () {
        return page.leaveHandler ? page.leaveHandler.call(page, page.title, textView.text) : true
    }

    // Search, and undo and redo while there is something to undo or redo.
    function menuItems(): var {
        return [
            { label: L10n.search, icon: "search", onPressed: function () { page.openFind() } },
            { label: L10n.undo, icon: "undo", onPressed: textView.canUndo ? function () { textView.undo() } : null },
            { label: L10n.redo, icon: "redo", onPressed: textView.canRedo ? function () { textView.redo() } : null }
        ]
    }
    Component.onCompleted: textView.text = page.text
    function openFind() {
        findOpen = true
        ViewContext.later(page, function () { findBar.field.forceActiveFocus() })
    }
    // Selects the current match, which scrolls it into view.
    function showCurrent() {
        if (model.currentMatch >= 0) textView.select(model.currentStart, model.currentEnd)
    }

    EditorDocument {
        id: model
        view: textView
        language: page.language
        initialText: page.text
        onFindChanged: if (page.findOpen) page.showCurrent()
    }

    CommonScaffold {
        anchors.fill: parent
        title: page.title !== "" ? page.title : L10n.unnamed
        actions: [
            IconButton {
                objectName: "editorSave"
                visible: !page.readOnly
                enabled: model.modified
                opacity: enabled ? 1 : 0.38
                iconName: "save"
                text: "save"
                onClicked: if (page.saveHandler) page.saveHandler.call(page, page.title, textView.text)
            },
            CommonPopupBox {
                id: menuBox
                width: 40
                height: 40
                popup: Qt.createComponent("qrc:/qt/qml/Pelko/CommonPopupMenu.qml")
                IconButton {
                    objectName: "editorMenu"
                    anchors.fill: parent
                    iconName: "more_vert"
                    text: L10n.more
                    onClicked: menuBox.open(undefined, page.menuItems())
                }
            }
        ]

        Column {
            anchors.fill: parent
            FindPanel {
                id: findBar
                width: parent.width
                visible: page.findOpen
                height: visible ? (page.narrow ? 112 : 60) : 0
                narrow: page.narrow
                model: model
                onCloseRequested: {
                    page.findOpen = false
                    if (!page.readOnly) textView.forceActiveFocus()
                }
            }
            Item { width: 1; height: page.findOpen ? 8 : 0 }
            // The fixed light palette of the colours, in both themes; code
            // reads left to right in every language.
            Rectangle {
                id: body
                width: parent.width
                height: parent.height - y
                color: "#FAFAFA"
                clip: true
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true
                LineGutter {
                    id: gutter
                    objectName: "editorGutter"
                    width: neededWidth
                    height: parent.height
                    model: model
                    view: textView
                    font: textView.font
                    color: "#9D9D9F"
                    markerColor: "#696C77"
                }
                CodeView {
                    id: textView
                    objectName: "editorText"
                    anchors.left: gutter.right
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    height: parent.height
                    topPadding: 8
                    leftPadding: 4
                    language: page.language
                    font.family: "JetBrains Mono"
                    font.pixelSize: Math.round(16 * Theme.apFactor)
                    color: "#383A42"
                    selectionColor: "#E5E5E6"
                    matchColor: "#F7E39B"
                    currentMatchColor: "#F2B55C"
                    showMatches: page.findOpen
                    readOnly: page.readOnly
                    Accessible.role: Accessible.EditableText
                    Accessible.name: page.title
                    onFindRequested: page.openFind()
                    onContextMenuRequested: (px, py) => {
                        const at = textView.mapToItem(page, px, py)
                        selectionMenu.show(at.x, at.y)
                    }
                }
                CommonScrollBar {
                    id: scrollBar
                    objectName: "editorScrollBar"
                    orientation: Qt.Vertical
                    anchors.right: parent.right
                    height: parent.height
                    thumbVisibility: true
                    size: Math.min(1, textView.pageLines / Math.max(1, textView.shownLineCount))
                    onPositionChanged: if (pressed) textView.topLine = Math.round(position * textView.shownLineCount)
                    Binding on position {
                        when: !scrollBar.pressed
                        value: textView.topLine / Math.max(1, textView.shownLineCount)
                        restoreMode: Binding.RestoreNone
                    }
                }
            }
        }
    }
    EditorSelectionMenu {
        id: selectionMenu
        view: textView
    }
}
