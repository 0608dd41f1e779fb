import QtQuick
import QtQuick.Controls.Basic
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
    readonly property alias editor: textEdit
    readonly property alias document: model
    property bool findOpen: false
    objectName: "editorPage"
    popAction: function () {
        return page.leaveHandler ? page.leaveHandler.call(page, page.title, textEdit.text) : true
    }

    // Search, and undo and redo while there is something to undo or redo.
    function menuItems(): var {
        return [
            { label: L10n.search, icon: "search", onPressed: function () { page.openFind() } },
            { label: L10n.undo, icon: "undo", onPressed: textEdit.canUndo ? function () { textEdit.undo() } : null },
            { label: L10n.redo, icon: "redo", onPressed: textEdit.canRedo ? function () { textEdit.redo() } : null }
        ]
    }
    // The text goes in once the highlighter sits on the document and has
    // had its first turn: colouring a document that is already laid out
    // costs many times more per line.
    Component.onCompleted: ViewContext.later(page, function () { textEdit.text = page.text })
    function openFind() {
        findOpen = true
        ViewContext.later(page, function () { findBar.field.forceActiveFocus() })
    }
    // Selects the current match and scrolls it into view.
    function showCurrent() {
        if (model.currentMatch < 0) return
        textEdit.select(model.currentStart, model.currentEnd)
        const box = textEdit.positionToRectangle(model.currentStart)
        if (box.y < flick.contentY || box.y + box.height > flick.contentY + flick.height)
            flick.contentY = Math.max(0, Math.min(box.y - flick.height / 3, flick.contentHeight - flick.height))
    }

    EditorDocument {
        id: model
        document: textEdit.textDocument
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
                onClicked: if (page.saveHandler) page.saveHandler.call(page, page.title, textEdit.text)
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
                    onClicked: {
                        menuBox.open(undefined)
                        const menu = menuBox.route ? menuBox.route.content : null
                        if (menu) menu.items = page.menuItems()
                    }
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
                    if (!page.readOnly) textEdit.forceActiveFocus()
                }
            }
            Item { width: 1; height: page.findOpen ? 8 : 0 }
            // The fixed light palette of the colours, in both themes.
            Rectangle {
                width: parent.width
                height: parent.height - y
                color: "#FAFAFA"
                clip: true
                LineGutter {
                    id: gutter
                    objectName: "editorGutter"
                    width: neededWidth
                    height: parent.height
                    model: model
                    font: textEdit.font
                    color: "#9D9D9F"
                    markerColor: "#696C77"
                    textTop: textEdit.topPadding
                    contentY: flick.contentY
                }
                Flickable {
                    id: flick
                    objectName: "editorFlick"
                    anchors.left: gutter.right
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    height: parent.height
                    contentWidth: width
                    contentHeight: textEdit.height
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    ScrollBar.vertical: CommonScrollBar {}
                    TextEdit {
                        id: textEdit
                        objectName: "editorText"
                        width: flick.width
                        topPadding: 8
                        bottomPadding: 8
                        leftPadding: 4
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.WrapAnywhere
                        font.family: "JetBrains Mono"
                        font.pixelSize: Math.round(16 * Theme.apFactor)
                        color: "#383A42"
                        selectionColor: "#E5E5E6"
                        selectedTextColor: "#383A42"
                        persistentSelection: true
                        selectByMouse: true
                        readOnly: page.readOnly
                        // Read-only: selection and copy, no caret, no focus for typing.
                        activeFocusOnPress: !page.readOnly
                        cursorVisible: !page.readOnly && activeFocus
                        Keys.onPressed: (event) => {
                            if (event.matches(StandardKey.Find)) { page.openFind(); event.accepted = true }
                        }
                    }
                }
            }
        }
    }
}
