pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// How one profile's configuration is changed before the engine gets it: the
// standard mode puts the profile's added rules (and the global ones it keeps
// on) in front of its own rules, the script mode runs a chosen script over it.
// Every change is stored at once; leaving applies the current profile again.
CommonScaffold {
    id: view
    property ProfilesServices services: null
    property var profileId
    readonly property OverridesPage model: services ? services.createOverridesPage(profileId) : null
    readonly property bool script: model ? model.script : false
    readonly property bool selecting: model ? model.selectedCount > 0 : false
    objectName: "overridesView"
    title: L10n.override
    scrollTarget: body
    Component.onDestruction: {
        if (!view.model) return
        view.model.finish()
        view.model.destroy()
    }

    // Back with a selection only clears it.
    function tryPop(): bool { return view.model ? view.model.back() : true }
    function host() { return ViewContext.dialogHostFor(view) }
    readonly property Component ruleDialog: Qt.createComponent("RuleEditorDialog.qml")

    // The rule dialog for a new rule (ruleId "") or the tapped one.
    function editRule(ruleId: string, value: string) {
        const page = view.model
        const dialogs = view.host()
        if (!page || !dialogs) return null
        return dialogs.showCommonDialog(view.ruleDialog, { ruleText: value, dialogHost: dialogs }, function (result) {
            if (typeof result === "string") page.putRule(ruleId, result)
        })
    }
    function openGlobalRules() {
        const nav = ViewContext.navigatorFor(view) as Navigator
        if (!nav || !view.model) return null
        return nav.open(Qt.createComponent("GlobalRulesView.qml"), { model: view.model }, null)
    }
    function openPreview(title: string, text: string) {
        const nav = ViewContext.navigatorFor(view) as Navigator
        if (!nav) return null
        return nav.open(Qt.createComponent("qrc:/qt/qml/Pelko/App/EditorPage.qml"),
                        { title: title, text: text, language: "yaml" }, null)
    }
    Connections {
        target: view.model
        function onPreviewReady(title: string, text: string) { view.openPreview(title, text) }
    }

    actions: [
        CommonMinFilledButtonTheme {
            FilledButton {
                objectName: "overridesPreview"
                text: L10n.preview
                onClicked: if (view.model) view.model.preview()
            }
        },
        Item { width: 8; height: 1 }
    ]

    Flickable {
        id: body
        objectName: "overridesBody"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height + 1, column.implicitHeight + 16)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        interactive: rules.dragFrom < 0
        Column {
            id: column
            x: 16
            width: body.width - 32
            InfoHeader {
                width: column.width
                info: ({ label: L10n.overrideMode })
            }
            Flickable {
                objectName: "overridesModes"
                width: column.width
                height: 56
                contentWidth: modes.implicitWidth
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                Row {
                    id: modes
                    spacing: 16
                    Repeater {
                        model: [
                            { script: false, icon: "star", text: L10n.standard },
                            { script: true, icon: "rocket_launch", text: L10n.script }
                        ]
                        delegate: CommonCard {
                            id: modeCard
                            required property var modelData
                            objectName: "overridesMode_" + (modelData.script ? "script" : "standard")
                            width: modeRow.implicitWidth + 48
                            height: 56
                            isSelected: view.script === modelData.script
                            accessibleName: modelData.text
                            pressAction: function () { if (view.model) view.model.setScript(modeCard.modelData.script) }
                            Row {
                                id: modeRow
                                anchors.centerIn: parent
                                spacing: 8
                                Icon {
                                    name: modeCard.modelData.icon
                                    color: modeCard.foregroundColor
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Text {
                                    text: modeCard.modelData.text
                                    textFormat: Text.PlainText
                                    font: Theme.labelLarge
                                    color: modeCard.foregroundColor
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: 12 }
            Text {
                objectName: "overridesModeDesc"
                width: column.width
                horizontalAlignment: Text.AlignLeft
                text: view.script ? L10n.scriptModeDesc : L10n.standardModeDesc
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.bodySmall
                color: ColorExt.opacity60(Theme.scheme.onSurface)
            }
            Item { width: 1; height: 24 }

            // Standard mode: the added rules.
            Column {
                objectName: "overridesStandard"
                visible: !view.script
                width: column.width
                InfoHeader {
                    width: column.width
                    info: ({ label: L10n.addedRules })
                    actions: [
                        CommonMinFilledButtonTheme {
                            Row {
                                spacing: 8
                                FilledButton {
                                    objectName: "overridesAdd"
                                    visible: !view.selecting
                                    tonal: true
                                    text: L10n.add
                                    onClicked: view.editRule("", "")
                                }
                                FilledButton {
                                    objectName: "overridesDelete"
                                    visible: view.selecting
                                    tonal: true
                                    text: ""
                                    Accessible.name: L10n.delete
                                    contentItem: Icon { name: "delete"; size: 20; color: Theme.scheme.onSecondaryContainer }
                                    onClicked: if (view.model) view.model.deleteSelected()
                                }
                                FilledButton {
                                    objectName: "overridesSelectAll"
                                    visible: view.selecting
                                    text: L10n.selectAll
                                    onClicked: if (view.model) view.model.selectAll()
                                }
                            }
                        }
                    ]
                }
                // Rows are moved by a press held on them; a tap edits.
                Item {
                    id: rules
                    objectName: "overridesRules"
                    width: column.width
                    height: ruleColumn.implicitHeight
                    property int dragFrom: -1
                    property real grabY: 0
                    // Where a row dropped with its centre at `centerY` goes,
                    // counted with the dragged row still in place.
                    function dropIndex(from: int, centerY: real): int {
                        let above = 0
                        for (let i = 0; i < ruleRepeater.count; ++i) {
                            if (i === from) continue
                            const slot = ruleRepeater.itemAt(i)
                            if (slot && slot.y + slot.height / 2 < centerY) above += 1
                        }
                        return above >= from ? above + 1 : above
                    }
                    Column {
                        id: ruleColumn
                        width: parent.width
                        spacing: 8
                        Repeater {
                            id: ruleRepeater
                            model: view.model
                            delegate: Item {
                                id: slot
                                required property string ruleId
                                required property string value
                                required property bool selected
                                required property int index
                                width: ruleColumn.width
                                height: ruleRow.implicitHeight
                                z: lifted ? 2 : 1
                                readonly property bool lifted: rules.dragFrom === index
                                function drop() {
                                    const from = rules.dragFrom
                                    const centerY = slot.y + decorator.y + slot.height / 2
                                    decorator.y = 0
                                    rules.dragFrom = -1
                                    if (view.model) view.model.move(from, rules.dropIndex(from, centerY))
                                }
                                Connections {
                                    target: tracker
                                    enabled: slot.lifted
                                    function onActiveChanged() { if (!tracker.active) slot.drop() }
                                }
                                Binding {
                                    target: decorator
                                    property: "y"
                                    when: slot.lifted
                                    value: tracker.point.scenePosition.y - rules.grabY
                                    restoreMode: Binding.RestoreNone
                                }
                                CommonProxyDecorator {
                                    id: decorator
                                    width: slot.width
                                    height: slot.height
                                    lift: slot.lifted ? 1 : 0
                                    RuleItem {
                                        id: ruleRow
                                        width: slot.width
                                        height: slot.height
                                        value: slot.value
                                        selected: slot.selected
                                        selectAction: function () { if (view.model) view.model.toggleSelected(slot.ruleId) }
                                        editAction: function () { view.editRule(slot.ruleId, slot.value) }
                                        holdAction: function () {
                                            rules.dragFrom = slot.index
                                            rules.grabY = tracker.point.scenePosition.y
                                        }
                                    }
                                }
                            }
                        }
                    }
                    // A lifted row held near an edge of the page scrolls it
                    // on, faster the nearer the edge: at most 50 every
                    // four ticks.
                    Timer {
                        interval: 16
                        repeat: true
                        running: rules.dragFrom >= 0
                        onTriggered: {
                            const edge = 56
                            const y = body.mapFromItem(null, 0, tracker.point.scenePosition.y).y
                            let step = 0
                            if (y < edge) step = -Math.min(1, (edge - y) / edge) * 50
                            else if (y > body.height - edge) step = Math.min(1, (y - body.height + edge) / edge) * 50
                            const before = body.contentY
                            body.contentY = Math.max(0, Math.min(body.contentHeight - body.height, before + step / 4))
                            // The row stays under the pointer while the rows move.
                            rules.grabY -= body.contentY - before
                        }
                    }
                    // Follows the pointer without taking it from the rows (a
                    // passive grab), so a lifted row can follow it.
                    Item {
                        anchors.fill: parent
                        PointHandler { id: tracker }
                    }
                }
                Item { width: 1; height: ruleRepeater.count > 0 ? 16 : 0 }
                CommonCard {
                    objectName: "overridesGlobalRules"
                    width: column.width
                    height: 56
                    cornerRadius: 18
                    accessibleName: L10n.controlGlobalAddedRules
                    pressAction: function () { view.openGlobalRules() }
                    Text {
                        anchors.left: parent.left
                        anchors.leftMargin: 16
                        anchors.right: forward.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        horizontalAlignment: Text.AlignLeft
                        text: L10n.controlGlobalAddedRules
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: Theme.bodyLarge
                        color: Theme.scheme.onSurface
                    }
                    Icon {
                        id: forward
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        name: "arrow_forward"
                        color: Theme.scheme.onSurfaceVariant
                    }
                }
            }

            // Script mode: the stored scripts, one to choose.
            Column {
                objectName: "overridesScripts"
                visible: view.script
                width: column.width
                InfoHeader {
                    width: column.width
                    info: ({ label: L10n.overrideScript })
                }
                Item { width: 1; height: 8 }
                Repeater {
                    model: view.model ? view.model.scripts : []
                    delegate: Item {
                        id: scriptSlot
                        required property var modelData
                        width: column.width
                        height: 56 + 8
                        CommonCard {
                            objectName: "overridesScript_" + scriptSlot.modelData.label
                            y: 4
                            width: parent.width
                            height: 56
                            type: "filled"
                            cornerRadius: 18
                            accessibleName: scriptSlot.modelData.label
                            pressAction: function () { if (view.model) view.model.chooseScript(scriptSlot.modelData.scriptId) }
                            // The radio is the choice for the keyboard and
                            // screen readers, heard once; the card only
                            // widens the tap.
                            focusPolicy: Qt.NoFocus
                            Accessible.ignored: true
                            CommonRadio {
                                id: radio
                                anchors.left: parent.left
                                anchors.leftMargin: 16
                                anchors.verticalCenter: parent.verticalCenter
                                checkedState: scriptSlot.modelData.chosen
                                accessibleName: scriptSlot.modelData.label
                                onChoose: if (view.model) view.model.chooseScript(scriptSlot.modelData.scriptId)
                            }
                            Text {
                                anchors.left: radio.right
                                anchors.leftMargin: 16
                                anchors.right: parent.right
                                anchors.rightMargin: 16
                                anchors.verticalCenter: parent.verticalCenter
                                horizontalAlignment: Text.AlignLeft
                                text: scriptSlot.modelData.label
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font: Theme.bodyLarge
                                color: Theme.scheme.onSurface
                            }
                        }
                    }
                }
            }
        }
    }
}
