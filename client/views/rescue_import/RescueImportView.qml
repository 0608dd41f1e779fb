import QtQuick
import QtQuick.Controls.Basic as C
import Pelko
import Pelko.App

// Emergency recovery: when to use it, the automatic recovery from the cloud,
// the recovery code from support with its paste button, the import, and the
// outcome. While a recovery runs every control waits.
CommonScaffold {
    id: view
    objectName: "rescueImportView"
    // From the settings list, with what every page of the home screen
    // receives; or its services alone.
    property AppState appState: null
    property string page: ""
    property string label: ""
    required property RescueServices services
    readonly property RescueImportModel model: services ? services.createPage() : null
    readonly property bool busy: model !== null && model.busy
    title: L10n.emergencyRescue
    Component.onDestruction: if (model) model.destroy()

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: column
            x: 16
            y: 8
            width: scroller.width - 32
            spacing: 14

            Rectangle {
                objectName: "rescueWhenCard"
                width: parent.width
                height: when.implicitHeight + 32
                radius: 12
                color: Theme.scheme.surfaceContainerLow
                Column {
                    id: when
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 8
                    Row {
                        width: parent.width
                        spacing: 8
                        Icon { name: "health_and_safety"; size: 20; color: Theme.scheme.primary }
                        ReadText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: L10n.rescueWhenTitle
                            textFormat: Text.PlainText
                            font: Theme.titleSmall
                            color: Theme.scheme.onSurface
                        }
                    }
                    ReadText {
                        width: parent.width
                        text: L10n.rescueWhenBody
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.bodyMedium
                        color: Theme.scheme.onSurfaceVariant
                    }
                }
            }

            RescueActionButton {
                objectName: "rescueAuto"
                width: parent.width
                iconName: "cloud_download"
                text: L10n.rescueAutoBtn
                enabled: !view.busy && view.model !== null
                onClicked: view.model.autoRescue()
            }
            ReadText {
                width: parent.width
                text: L10n.rescueAutoHint
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.bodySmall
                color: Theme.scheme.onSurfaceVariant
            }

            Rectangle {
                objectName: "rescueCodeBox"
                width: parent.width
                height: Math.max(codeLabel.implicitHeight + 8 + 3 * 22, Math.min(codeLabel.implicitHeight + 8 + 5 * 22,
                                 codeLabel.implicitHeight + 8 + code.implicitHeight)) + 24
                radius: 8
                color: "transparent"
                border.width: code.activeFocus ? 2 : 1
                border.color: code.activeFocus ? Theme.scheme.primary : Theme.scheme.outline
                ReadText {
                    id: codeLabel
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    y: 8
                    text: L10n.rescueCodeLabel
                    textFormat: Text.PlainText
                    font: Theme.bodySmall
                    color: code.activeFocus ? Theme.scheme.primary : Theme.scheme.onSurfaceVariant
                }
                C.ScrollView {
                    anchors.left: parent.left
                    anchors.right: paste.left
                    anchors.top: codeLabel.bottom
                    anchors.bottom: parent.bottom
                    anchors.leftMargin: 4
                    anchors.bottomMargin: 8
                    C.TextArea {
                        id: code
                        objectName: "rescueCode"
                        text: view.model ? view.model.code : ""
                        onTextChanged: if (view.model && text !== view.model.code) view.model.code = text
                        enabled: !view.busy
                        placeholderText: L10n.rescueCodeHint
                        placeholderTextColor: Theme.scheme.onSurfaceVariant
                        wrapMode: TextEdit.WrapAnywhere
                        color: Theme.scheme.onSurface
                        selectionColor: Theme.scheme.primary
                        font: Theme.bodyMedium
                        background: null
                        Accessible.name: L10n.rescueCodeLabel
                        Accessible.description: placeholderText
                        // A code holds no tab: Tab moves on, as from a one-line
                        // field, instead of keeping the keyboard in the box.
                        Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                        Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                    }
                }
                IconButton {
                    id: paste
                    objectName: "rescuePaste"
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "content_paste"
                    text: L10n.pasteFromClipboard
                    enabled: !view.busy && view.model !== null
                    C.ToolTip.visible: hovered
                    C.ToolTip.text: L10n.pasteFromClipboard
                    onClicked: view.model.paste()
                }
            }

            RescueActionButton {
                objectName: "rescueImport"
                width: parent.width
                filled: true
                busy: view.busy
                iconName: "restart_alt"
                text: view.busy ? L10n.rescuing : L10n.rescuePasteRecover
                enabled: !view.busy && view.model !== null
                onClicked: view.model.importCode()
            }

            Rectangle {
                id: result
                objectName: "rescueResult"
                visible: view.model !== null && view.model.outcome !== RescueImportModel.NoOutcome
                readonly property bool ok: view.model !== null && view.model.outcome === RescueImportModel.Success
                width: parent.width
                height: resultRow.implicitHeight + 28
                radius: 12
                color: ok ? Theme.scheme.primaryContainer : Theme.scheme.errorContainer
                // Heard when it comes: the outcome, a failure above all.
                Accessible.role: Accessible.AlertMessage
                Accessible.name: view.model ? view.model.resultText : ""
                Accessible.ignored: !visible
                Row {
                    id: resultRow
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 10
                    Icon {
                        name: result.ok ? "check_circle" : "error"
                        size: 22
                        color: result.ok ? Theme.scheme.onPrimaryContainer : Theme.scheme.onErrorContainer
                    }
                    Text {
                        objectName: "rescueResultText"
                        width: parent.width - 32
                        text: view.model ? view.model.resultText : ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.bodyMedium
                        color: result.ok ? Theme.scheme.onPrimaryContainer : Theme.scheme.onErrorContainer
                    }
                }
            }
        }
    }
}
