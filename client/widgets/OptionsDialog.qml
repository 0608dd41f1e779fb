pragma ComponentBehavior: Bound
import QtQuick
import Pelko

// Picks one value. Choosing a row closes with it; pressing the radio of the
// current choice clears the group and closes with nothing.
CommonDialog {
    id: root
    property var options: []
    property var value
    property var textBuilder: function (v) { return String(v) }
    leftInset: 8
    rightInset: 8
    topInset: 16
    bottomInset: 16

    Repeater {
        model: root.options
        delegate: ListItem {
            id: row
            required property var modelData
            required property int index
            objectName: "option_" + index
            width: root.box.width
            title: root.textBuilder.call(root, modelData)
            leftInset: 12
            rightInset: 16
            horizontalTitleGap: 8
            minVerticalPadding: 12
            delegate: ListRadioDelegate {
                value: row.modelData
                groupValue: root.value
                groupChanged: function (v) { root.done(v) }
                tapAction: function () { root.done(row.modelData) }
            }
            // A long list opens scrolled to the current choice, which takes
            // the keyboard (after the host gave it to the first row).
            Component.onCompleted: if (modelData === root.value) ViewContext.later(row, () => {
                row.takeKeyboard()
                root.scrollIntoView(row)
            })
        }
    }
}
