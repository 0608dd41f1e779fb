import QtQuick
import Pelko
import QtQuick.Controls.Basic

// Enters or edits one list entry: the field's validator first, then a
// non-empty check.
CommonDialog {
    id: root
    property var field: ({ label: "", value: "", validator: null })
    readonly property string text: input.text
    property string errorText: ""

    function validate() {
        const own = root.field.validator ? root.field.validator.call(root, input.text) : null
        if (own) errorText = own
        else if (input.text === "") errorText = L10n.emptyTip(L10n.value)
        else errorText = ""
        return errorText === ""
    }
    function submit() { if (validate()) done(input.text) }

    actions: [ TextButton { objectName: "confirmButton"; text: L10n.confirm; onClicked: root.submit() } ]

    // One line at first, growing to three, then scrolling.
    FontMetrics { id: inputMetrics; font: input.font }
    ScrollView {
        id: inputBox
        width: root.box.width
        height: Math.min(input.implicitHeight, input.topPadding + input.bottomPadding + 3 * inputMetrics.lineSpacing)
        TextArea {
            id: input
            inputMethodHints: Qt.ImhNone
            objectName: "addField"
            Accessible.name: root.field.label
            Accessible.ignored: !visible
            text: root.field.value || ""
            placeholderText: root.field.label
            wrapMode: TextEdit.Wrap
            focus: true
            color: Theme.scheme.onSurface
            font: Theme.bodyLarge
            background: Rectangle { radius: 4; color: "transparent"; border.width: 1
                border.color: root.errorText !== "" ? Theme.scheme.error : Theme.scheme.outline }
            property bool _started: false
            onTextChanged: if (_started) root.validate()
            Component.onCompleted: _started = true
            Keys.onReturnPressed: function (e) { root.submit() }
        }
    }
    Text {
        objectName: "addError"
        visible: root.errorText !== ""
        text: root.errorText
        textFormat: Text.PlainText
        color: Theme.scheme.error
        font: Theme.bodySmall
    }
}
