import QtQuick
import Pelko

// The payment methods offered for an open order: a choice closes with its
// row, Cancel (or dismissing) with nothing.
CommonDialog {
    id: dialog
    property var methods: []
    title: L10n.selectPaymentMethod
    actions: [
        TextButton { objectName: "methodCancel"; text: L10n.cancel; onClicked: dialog.done(-1) }
    ]
    Column {
        width: Math.min(300, dialog.box.width)
        Repeater {
            model: dialog.methods
            delegate: ListItem {
                required property var modelData
                required property int index
                objectName: "methodChoice_" + index
                // A row the repeater lets go of has no parent before it goes.
                width: parent ? parent.width : 0
                leadingIcon: "payment"
                title: modelData.label
                tapAction: function () { dialog.done(index) }
            }
        }
    }
}
