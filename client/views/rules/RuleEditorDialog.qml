pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as C
import Pelko
import Pelko.App

// Adds or edits one rule: its type (picked from a list), its content, its
// target (a choice of three, or any text typed, such as a group's name) and,
// for the types that take them, the source-IP and no-resolve flags. Confirm
// checks the fields and closes with the rule text; a rule being edited keeps
// its id, which the caller holds.
CommonDialog {
    id: root
    // The rule to edit; "" for a new one.
    property string ruleText: ""
    // Where the type's options dialog opens: a dialog lies outside the host
    // that showed it, so it cannot find the host by itself.
    property Item dialogHost: null
    objectName: "ruleEditorDialog"
    title: ruleText === "" ? L10n.addRule : L10n.editRule
    readonly property RuleForm form: RuleForm { ruleText: root.ruleText }
    readonly property Component optionsDialog: Qt.createComponent("qrc:/qt/qml/Pelko/OptionsDialog.qml")

    function submit() {
        const value = root.form.submit()
        if (value !== "") root.done(value)
    }
    function pickType() {
        const host = root.dialogHost ? root.dialogHost : ViewContext.dialogHostFor(root)
        if (!host) return
        const form = root.form
        host.showCommonDialog(root.optionsDialog, { title: L10n.ruleName, options: form.types, value: form.type },
            function (picked) { if (picked !== undefined) form.type = picked })
    }

    actions: [
        TextButton { objectName: "ruleConfirm"; text: L10n.confirm; onClicked: root.submit() }
    ]

    // A label above an outlined field and its check's message below it.
    component Field: Column {
        id: field
        property string label: ""
        property string error: ""
        property alias text: input.text
        property alias input: input
        signal edited(string text)
        signal submitted()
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
            inputMethodHints: Qt.ImhNoAutoUppercase
            Accessible.name: field.label
            background: Rectangle {
                radius: 4
                color: "transparent"
                border.width: input.activeFocus ? 2 : 1
                border.color: field.error !== "" ? Theme.scheme.error
                                                : input.activeFocus ? Theme.scheme.primary : Theme.scheme.outline
            }
            onTextEdited: field.edited(input.text)
            Keys.onReturnPressed: field.submitted()
            Keys.onEnterPressed: field.submitted()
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

    Column {
        width: root.box.width
        spacing: 16
        topPadding: 4
        bottomPadding: 8
        // Anchored at the start so they follow the reading direction.
        CommonMinFilledButtonTheme {
            anchors.left: parent.left
            FilledButton {
                objectName: "ruleType"
                tonal: true
                text: root.form.type
                font.family: "JetBrains Mono"
                onClicked: root.pickType()
            }
        }
        Field {
            objectName: "ruleContent"
            visible: root.form.hasContent
            width: parent.width
            label: L10n.content
            text: root.form.content
            error: root.form.contentError
            onEdited: (text) => { root.form.content = text }
            onSubmitted: root.submit()
        }
        Row {
            anchors.left: parent.left
            spacing: 4
            Field {
                id: targetField
                objectName: "ruleTarget"
                width: 200
                label: L10n.ruleTarget
                text: root.form.target
                error: root.form.targetError
                onEdited: (text) => { root.form.target = text }
            }
            CommonPopupBox {
                id: targetMenu
                width: 40
                height: 40
                y: targetField.input.y + (targetField.input.height - height) / 2
                popup: Qt.createComponent("qrc:/qt/qml/Pelko/CommonPopupMenu.qml")
                IconButton {
                    objectName: "ruleTargetChoices"
                    anchors.fill: parent
                    iconName: "arrow_drop_down"
                    text: L10n.ruleTarget
                    onClicked: {
                        const form = root.form
                        targetMenu.open(undefined, form.targets.map(function (t) {
                            return { label: t, onPressed: function () { form.target = t } }
                        }))
                    }
                }
            }
        }
        Row {
            objectName: "ruleFlags"
            visible: root.form.hasParams
            width: parent.width
            spacing: 16
            Repeater {
                model: [
                    { key: "src", text: L10n.sourceIp },
                    { key: "noResolve", text: L10n.noResolve }
                ]
                delegate: CommonCard {
                    id: flagCard
                    required property var modelData
                    objectName: "ruleFlag_" + modelData.key
                    width: (root.box.width - 16) / 2
                    height: 48
                    isSelected: root.form[modelData.key]
                    accessibleName: modelData.text
                    pressAction: function () {
                        root.form[flagCard.modelData.key] = !root.form[flagCard.modelData.key]
                    }
                    Text {
                        anchors.centerIn: parent
                        width: parent.width - 24
                        horizontalAlignment: Text.AlignHCenter
                        text: flagCard.modelData.text
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: Theme.labelLarge
                        color: flagCard.foregroundColor
                    }
                }
            }
        }
    }
}
