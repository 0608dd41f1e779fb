import QtQuick
import Pelko
import QtQuick.Controls.Basic

// Edits one text. Submit closes with the text exactly as typed once the
// validator accepts it; reset closes with the reset value at once.
CommonDialog {
    id: root
    property string value: ""
    property string labelText: ""
    property var resetValue: undefined
    property var validator: null
    // "interaction": validate as the user types; "unfocus": when focus leaves.
    property string autovalidateMode: "interaction"
    readonly property string text: field.text
    property string errorText: ""
    property bool _touched: false
    // Decided once, from the text at build time.
    readonly property bool showReset: _showReset
    property bool _showReset: false
    Component.onCompleted: _showReset = resetValue !== undefined && resetValue !== null && field.text !== resetValue

    function validate() {
        errorText = validator ? (validator.call(root, field.text) || "") : ""
        return errorText === ""
    }
    function submit() {
        if (!validate()) return
        done(field.text)
    }
    function reset() {
        if (resetValue !== undefined && resetValue !== null) done(resetValue)
    }

    actions: [
        TextButton { objectName: "resetButton"; visible: root.showReset; text: L10n.reset; onClicked: root.reset() },
        TextButton { objectName: "submitButton"; text: L10n.submit; onClicked: root.submit() }
    ]

    // One line at first, growing to five, then scrolling.
    FontMetrics { id: fieldMetrics; font: field.font }
    ScrollView {
        id: fieldBox
        width: root.box.width
        height: Math.min(field.implicitHeight, field.topPadding + field.bottomPadding + 5 * fieldMetrics.lineSpacing)
        TextArea {
            id: field
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
            objectName: "inputField"
            Accessible.name: root.labelText !== "" ? root.labelText : root.title
            Accessible.ignored: !visible
            text: root.value
            placeholderText: root.labelText
            wrapMode: TextEdit.Wrap
            focus: true
            color: Theme.scheme.onSurface
            font: Theme.bodyLarge
            background: Rectangle { radius: 4; color: "transparent"; border.width: 1
                border.color: root.errorText !== "" ? Theme.scheme.error : Theme.scheme.outline }
            onTextChanged: { root._touched = true; if (root.autovalidateMode === "interaction") root.validate() }
            onActiveFocusChanged: if (!activeFocus && root.autovalidateMode === "unfocus") root.validate()
            Keys.onReturnPressed: function (e) { root.submit() }
            Keys.onEnterPressed: function (e) { root.submit() }
        }
    }
    Text {
        objectName: "inputError"
        visible: root.errorText !== ""
        text: root.errorText
        textFormat: Text.PlainText
        color: Theme.scheme.error
        font: Theme.bodySmall
    }
}
