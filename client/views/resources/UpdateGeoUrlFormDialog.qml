import QtQuick
import QtQuick.Controls.Basic
import Pelko

// The address of one geodata file: submit what is typed (not when empty), or
// reset to the default when the address it opened with differs from it.
CommonDialog {
    id: dialog
    objectName: "geoUrlDialog"
    required property string address
    property string defaultAddress: ""
    readonly property bool offersReset: defaultAddress !== "" && address !== defaultAddress

    TextArea {
        id: field
        objectName: "geoUrlField"
        width: parent ? parent.width : 300
        text: dialog.address
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.WrapAnywhere
        font: Theme.bodyLarge
        color: Theme.scheme.onSurface
        // One line at least, five at most.
        implicitHeight: Math.min(Math.max(contentHeight, 24) + topPadding + bottomPadding,
                                 5 * 24 + topPadding + bottomPadding)
        background: Rectangle {
            radius: 4
            color: "transparent"
            border.width: field.activeFocus ? 2 : 1
            border.color: field.activeFocus ? Theme.scheme.primary : Theme.scheme.outline
        }
        Accessible.name: dialog.title
    }
    actions: [
        TextButton {
            objectName: "geoUrlReset"
            visible: dialog.offersReset
            text: L10n.reset
            onClicked: dialog.done(dialog.defaultAddress)
        },
        TextButton {
            objectName: "geoUrlSubmit"
            text: L10n.submit
            onClicked: if (field.text !== "") dialog.done(field.text)
        }
    ]
}
