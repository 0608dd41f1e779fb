pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App
import QtQuick.Templates as T

// The period step: the plan's name, a row a sold period with its price, and
// the plan's description folded away.
Column {
    id: step
    property PurchasePageModel model: null
    property bool descriptionOpen: false
    spacing: 8
    // The rows are made anew at every choice: the one chosen takes back the
    // keyboard the old one had (key, and the reason it had it by).
    property string _keyboardOn: ""
    property int _keyboardReason: Qt.OtherFocusReason
    function choose(key: string, radio: Item) {
        step._keyboardOn = radio.activeFocus ? key : ""
        step._keyboardReason = (radio as T.Control).visualFocus ? Qt.TabFocusReason : Qt.OtherFocusReason
        step.model.selectPeriod(key)
        ViewContext.later(step, function () { step._keyboardOn = "" })
    }
    ReadText {
        width: parent.width
        text: step.model ? step.model.planName : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Theme.titleLarge
        color: Theme.scheme.onSurface
    }
    Repeater {
        model: step.model ? step.model.periods : []
        delegate: Rectangle {
            id: periodRow
            required property var modelData
            objectName: "periodRow_" + modelData.key
            width: step.width
            height: 56
            radius: 12
            color: "transparent"
            border.width: modelData.selected ? 2 : 1
            border.color: modelData.selected ? Theme.scheme.primary : Theme.scheme.outlineVariant
            // The radio is the choice for the keyboard and screen readers,
            // heard once by the period's name with its price; the row only
            // widens the tap.
            CommonRadio {
                id: radio
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                checkedState: periodRow.modelData.selected
                accessibleName: periodRow.modelData.label
                Accessible.description: periodRow.modelData.price
                onChoose: step.choose(periodRow.modelData.key, radio)
                Component.onCompleted: if (step._keyboardOn === periodRow.modelData.key) {
                    const reason = step._keyboardReason
                    ViewContext.later(radio, function () { radio.forceActiveFocus(reason) })
                }
            }
            Text {
                anchors.left: radio.right
                anchors.leftMargin: 8
                anchors.right: price.left
                anchors.verticalCenter: parent.verticalCenter
                text: periodRow.modelData.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.bodyLarge
                color: Theme.scheme.onSurface
            }
            Text {
                id: price
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: periodRow.modelData.price
                textFormat: Text.PlainText
                font: Theme.labelLarge
                color: Theme.scheme.onSurface
            }
            TapHandler { onTapped: step.model.selectPeriod(periodRow.modelData.key) }
        }
    }
    PurchaseSection {
        width: parent.width
        title: L10n.planDescription
        PlanDescriptionText {
            width: parent.width
            runs: step.model ? step.model.descriptionRuns : []
        }
    }
}
