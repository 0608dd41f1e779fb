import QtQuick
import QtQuick.Controls.Basic as C
import Pelko
import Pelko.App

// One profile's editor in a sheet: its name, for a subscription its address,
// auto update and interval, and its file with the edit and upload chips. The
// checks run on save; leaving with content pending asks first. The file's
// text opens in the text editor page, which hands the edited text back once
// the engine takes it.
AdaptiveSheetScaffold {
    id: view
    property ProfileEditor editor: null
    objectName: "editProfileView"
    title: L10n.edit + L10n.profile
    closeAction: function () { if (view.editor) view.editor.leave(); else view.done(undefined) }
    // As a page of its own (the narrow layout) the navigator's back asks the
    // same question as the header's back: the editor closes the page itself.
    function tryPop(): bool {
        view.requestClose()
        return false
    }
    Component.onDestruction: {
        if (!view.editor) return
        view.editor.finish()
        view.editor.destroy()
    }

    // Resolves the text editor's pending leave question.
    property var _answerLeave: null
    property Item _editorPage: null

    function openEditor(title: string, text: string) {
        const nav = ViewContext.navigatorFor(view) as Navigator
        if (!nav || !view.editor) return
        const editor = view.editor
        view._editorPage = nav.open(Qt.createComponent("qrc:/qt/qml/Pelko/App/EditorPage.qml"), {
            title: title, text: text, language: "yaml",
            saveHandler: function (t, edited) { editor.checkEditedText(edited) },
            leaveHandler: function (t, edited) {
                return new Promise(function (resolve) {
                    view._answerLeave = resolve
                    editor.askLeaveEditor(t, edited)
                })
            }
        }, function (result) {
            view._editorPage = null
            if (typeof result === "string" && view.editor) view.editor.takeEditedText(result)
        })
    }
    Connections {
        target: view.editor
        function onCloseRequested() { view.done(undefined) }
        function onEditorRequested(title: string, text: string) { view.openEditor(title, text) }
        function onEditorAccepted(text: string) {
            const nav = ViewContext.navigatorFor(view) as Navigator
            if (nav && view._editorPage && nav.currentItem === view._editorPage) nav.popWith(text)
        }
        function onEditorLeaveAnswered(mayClose: bool) {
            const answer = view._answerLeave
            view._answerLeave = null
            if (answer) answer(mayClose)
        }
    }

    // An outlined field with its label above and its check's message below.
    component FormField: Column {
        id: field
        property string label: ""
        property alias text: input.text
        property string error: ""
        property int inputHints: Qt.ImhNone
        signal edited(string text)
        spacing: 4
        Text {
            width: field.width
            horizontalAlignment: Text.AlignLeft
            text: field.label
            textFormat: Text.PlainText
            font: Theme.bodySmall
            color: field.error !== "" ? Theme.scheme.error : Theme.scheme.onSurfaceVariant
        }
        C.TextField {
            id: input
            width: field.width
            leftPadding: 12
            rightPadding: 12
            font: Theme.bodyLarge
            color: Theme.scheme.onSurface
            selectionColor: Theme.scheme.primary
            inputMethodHints: field.inputHints
            onTextEdited: field.edited(input.text)
            Accessible.name: field.label
            background: Rectangle {
                radius: 4
                color: "transparent"
                border.width: input.activeFocus ? 2 : 1
                border.color: field.error !== "" ? Theme.scheme.error
                                                : input.activeFocus ? Theme.scheme.primary : Theme.scheme.outline
            }
        }
        Text {
            visible: field.error !== ""
            width: field.width
            horizontalAlignment: Text.AlignLeft
            text: field.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.bodySmall
            color: Theme.scheme.error
        }
    }

    Flickable {
        width: view.width
        height: view.height - 56
        contentHeight: form.height + 96
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: form
            x: 16
            width: parent.width - 32
            topPadding: 8
            spacing: 24
            FormField {
                objectName: "profileName"
                width: parent.width
                label: L10n.name
                text: view.editor ? view.editor.label : ""
                error: view.editor ? view.editor.labelError : ""
                onEdited: (text) => { if (view.editor) view.editor.label = text }
            }
            FormField {
                objectName: "profileUrl"
                visible: view.editor ? view.editor.subscription : false
                width: parent.width
                label: L10n.url
                text: view.editor ? view.editor.url : ""
                error: view.editor ? view.editor.urlError : ""
                onEdited: (text) => { if (view.editor) view.editor.url = text }
            }
            Item {
                objectName: "profileAutoUpdate"
                visible: view.editor ? view.editor.subscription : false
                width: parent.width
                height: 40
                Text {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.autoUpdate
                    textFormat: Text.PlainText
                    font: Theme.bodyLarge
                    color: Theme.scheme.onSurface
                }
                CommonSwitch {
                    objectName: "profileAutoUpdateSwitch"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    value: view.editor ? view.editor.autoUpdate : false
                    accessibleName: L10n.autoUpdate
                    onToggledTo: (on) => { if (view.editor) view.editor.autoUpdate = on }
                }
            }
            FormField {
                objectName: "profileInterval"
                visible: view.editor ? view.editor.subscription && view.editor.autoUpdate : false
                width: parent.width
                label: L10n.autoUpdateInterval
                text: view.editor ? view.editor.interval : ""
                error: view.editor ? view.editor.intervalError : ""
                inputHints: Qt.ImhFormattedNumbersOnly
                onEdited: (text) => { if (view.editor) view.editor.interval = text }
            }
            Column {
                objectName: "profileFile"
                width: parent.width
                spacing: 8
                visible: opacity > 0
                opacity: view.editor && view.editor.fileText !== "" ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 200 } }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    text: L10n.profile
                    textFormat: Text.PlainText
                    font: Theme.bodyLarge
                    color: Theme.scheme.onSurface
                }
                Text {
                    objectName: "profileFileInfo"
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    text: view.editor ? view.editor.fileText : ""
                    textFormat: Text.PlainText
                    font: Theme.bodyMedium
                    color: Theme.scheme.onSurfaceVariant
                }
                Row {
                    anchors.left: parent.left
                    spacing: 8
                    CommonChip {
                        objectName: "profileEditFile"
                        avatar: "edit"
                        label: L10n.edit
                        onChipPressed: if (view.editor) view.editor.editFile()
                    }
                    CommonChip {
                        objectName: "profileUpload"
                        avatar: "upload"
                        label: L10n.upload
                        onChipPressed: if (view.editor) view.editor.upload()
                    }
                }
            }
        }
    }
    CommonFloatingActionButton {
        objectName: "profileSave"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        iconName: "save"
        label: L10n.save
        extendedSource: true
        onClicked: if (view.editor) view.editor.save()
    }
}
