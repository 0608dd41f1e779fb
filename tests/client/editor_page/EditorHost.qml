import QtQuick
import Pelko
import Pelko.App

// The editor page as a caller pushes it, with the dialog host beside it.
LayoutDirectionScope {
    id: root
    required property string text
    required property bool editable
    property var saves: []
    readonly property Item page: loader.item
    Rectangle { anchors.fill: parent; color: Theme.scheme.surface }
    Loader {
        id: loader
        anchors.fill: parent
        Component.onCompleted: setSource("qrc:/qt/qml/Pelko/App/EditorPage.qml", {
            title: "work.yaml", text: root.text, language: "yaml",
            saveHandler: root.editable ? function (title, text) { root.saves = root.saves.concat([text]) } : null })
    }
    DialogHost {}
}
