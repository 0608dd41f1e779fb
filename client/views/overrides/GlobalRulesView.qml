pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// The global rules, each with a switch: switching one off here keeps it out
// of this profile only.
BaseScaffold {
    id: view
    property OverridesPage model: null
    readonly property var rules: model ? model.globalRules : []
    objectName: "globalRulesView"
    title: L10n.editGlobalRules

    NullStatus {
        objectName: "globalRulesEmpty"
        anchors.fill: parent
        visible: view.rules.length === 0
        label: L10n.nullTip(L10n.rule)
        illustration: Qt.createComponent("qrc:/qt/qml/Pelko/RuleEmptyIllustration.qml")
    }
    Flickable {
        anchors.fill: parent
        visible: view.rules.length > 0
        contentWidth: width
        contentHeight: list.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Column {
            id: list
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 8
            Repeater {
                model: view.rules
                delegate: RuleStatusItem {
                    id: statusRow
                    required property var modelData
                    width: list.width
                    height: implicitHeight
                    value: statusRow.modelData.value
                    enabledFlag: statusRow.modelData.enabled
                    changeAction: function (on) {
                        if (view.model) view.model.setGlobalEnabled(statusRow.modelData.ruleId, on)
                    }
                }
            }
        }
    }
}
