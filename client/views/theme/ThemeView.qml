pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Pelko
import Pelko.App

// The theme: light, dark or the system's mode, the seed colour with the
// user's colours and the scheme variant, pure black and the text scale. Every
// change is stored at once and redraws the application.
CommonScaffold {
    id: view
    objectName: "themeView"
    required property AppState appState
    required property string page
    required property string label
    required property ThemeModel services
    readonly property ThemeModel model: services
    // The colour chosen for deletion; undefined outside delete mode.
    property var deleting: undefined
    readonly property bool deleteMode: deleting !== undefined
    title: L10n.theme

    // Back leaves delete mode first.
    function tryPop(): bool {
        if (!view.deleteMode) return true
        view.deleting = undefined
        return false
    }
    function host() { return ViewContext.dialogHostFor(view) }
    readonly property Component confirmDialog: Qt.createComponent("qrc:/qt/qml/Pelko/ConfirmDialog.qml")
    readonly property Component optionsDialog: Qt.createComponent("qrc:/qt/qml/Pelko/OptionsDialog.qml")
    readonly property Component paletteDialog: Qt.createComponent("ThemePaletteDialog.qml")

    function openVariants() {
        const texts = view.model.variantTexts
        view.host().showCommonDialog(view.optionsDialog, {
            title: L10n.colorSchemes, options: [0, 1, 2, 3, 4, 5, 6, 7, 8], value: view.model.variant,
            textBuilder: function (v) { return texts[v] } },
            function (result) { if (result !== undefined) view.model.setVariant(result) })
    }
    function askReset() {
        view.host().showCommonDialog(view.confirmDialog, { message: L10n.resetTip },
            function (ok) { if (ok === true) view.model.reset() })
    }
    function askDelete() {
        const color = view.deleting
        view.host().showCommonDialog(view.confirmDialog, { message: L10n.deleteTip(L10n.colorSchemes) },
            function (ok) {
                if (ok !== true) return
                view.model.deleteColor(color)
                view.deleting = undefined
            })
    }
    function openPalette() {
        view.host().showCommonDialog(view.paletteDialog, {}, function (picked) {
            if (picked === undefined) return
            if (!view.model.addColor(picked))
                ViewContext.showNotifier(view, L10n.existsTip(L10n.colorSchemes))
        })
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Column {
            id: column
            x: 16
            width: flick.width - 32
            spacing: 0
            // Theme mode.
            InfoHeader {
                width: column.width
                info: ({ label: L10n.themeMode, iconData: "brightness_6" })
            }
            Row {
                spacing: 16
                height: 56
                Repeater {
                    model: [
                        { mode: 0, icon: "brightness_auto", text: L10n.auto },
                        { mode: 1, icon: "light_mode", text: L10n.light },
                        { mode: 2, icon: "dark_mode", text: L10n.dark }
                    ]
                    delegate: CommonCard {
                        id: modeCard
                        required property var modelData
                        objectName: "themeMode_" + modelData.mode
                        width: (column.width - 32) / 3
                        height: 56
                        isSelected: view.model.themeMode === modelData.mode
                        pressAction: function () { view.model.setThemeMode(modeCard.modelData.mode) }
                        accessibleName: modelData.text
                        Row {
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
            Item { width: 1; height: 16 }
            // Theme colour.
            InfoHeader {
                width: column.width
                info: ({ label: L10n.themeColor, iconData: "palette" })
                actions: [
                    CommonMinFilledButtonTheme {
                        Row {
                            spacing: 8
                            FilledButton {
                                objectName: "themeVariantButton"
                                visible: !view.deleteMode
                                text: view.model.variantText
                                onClicked: view.openVariants()
                            }
                            FilledButton {
                                objectName: "themeResetButton"
                                visible: !view.deleteMode && view.model.showReset
                                tonal: true
                                icon.name: "replay"
                                text: ""
                                Accessible.name: L10n.resetTip
                                onClicked: view.askReset()
                                contentItem: Icon { name: "replay"; size: 20; color: Theme.scheme.onSecondaryContainer }
                            }
                            FilledButton {
                                objectName: "themeCancelDelete"
                                visible: view.deleteMode
                                text: L10n.cancel
                                onClicked: view.deleting = undefined
                            }
                        }
                    }
                ]
            }
            Grid {
                id: grid
                objectName: "themeColorGrid"
                readonly property int count: view.model.columns(column.width)
                readonly property real side: view.model.cellSide(column.width)
                columns: count
                spacing: 16
                Repeater {
                    model: view.model.entries
                    delegate: Item {
                        id: cell
                        required property var modelData
                        required property int index
                        objectName: "themeColor_" + index
                        width: grid.side
                        height: grid.side
                        ColorSchemeBox {
                            id: box
                            anchors.fill: parent
                            primaryColor: cell.modelData === undefined ? undefined : view.model.colorOf(cell.modelData)
                            isSelected: view.model.primaryColor === cell.modelData
                            // The system's colour by that name, the others by their code.
                            accessibleName: cell.modelData === undefined ? L10n.system
                                : String(view.model.colorOf(cell.modelData)).toUpperCase()
                            scale: box.down ? 0.95 : 1
                            Behavior on scale { NumberAnimation { duration: 200 } }
                            selectedAction: function () {
                                view.deleting = undefined
                                view.model.selectColor(cell.modelData)
                            }
                            holdAction: function () {
                                view.deleting = cell.modelData === undefined ? undefined : cell.modelData
                            }
                        }
                        FilledButton {
                            objectName: "themeDeleteButton"
                            anchors.centerIn: parent
                            visible: view.deleteMode && view.deleting === cell.modelData
                            tonal: true
                            text: ""
                            Accessible.name: L10n.deleteTip(L10n.colorSchemes)
                            onClicked: view.askDelete()
                            contentItem: Icon { name: "delete"; size: 30; color: Theme.scheme.primary }
                        }
                    }
                }
                Item {
                    objectName: "themeAddCell"
                    visible: !view.deleteMode
                    width: grid.side
                    height: grid.side
                    FilledButton {
                        objectName: "themeAddButton"
                        anchors.centerIn: parent
                        tonal: true
                        text: ""
                        Accessible.name: L10n.palette
                        onClicked: view.openPalette()
                        contentItem: Icon { name: "add"; size: 32; color: Theme.scheme.primary }
                    }
                }
            }
            Item { width: 1; height: 16 }
            ListItem {
                objectName: "themePureBlack"
                width: column.width
                leadingIcon: "contrast"
                title: L10n.pureBlackMode
                delegate: ListSwitchDelegate {
                    value: view.model.pureBlack
                    changedAction: function (on) { view.model.setPureBlack(on) }
                }
            }
            Item { width: 1; height: 16 }
            ListItem {
                objectName: "themeTextScale"
                width: column.width
                leadingIcon: "text_fields"
                title: L10n.textScale
                delegate: ListSwitchDelegate {
                    value: view.model.textScaleEnabled
                    changedAction: function (on) { view.model.setTextScaleEnabled(on) }
                }
            }
            Item { width: 1; height: 8 }
            Item {
                width: column.width
                height: 40
                Slider {
                    id: slider
                    objectName: "themeTextScaleSlider"
                    anchors.left: parent.left
                    anchors.right: percent.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    from: 0.8
                    to: 1.4
                    value: view.model.textScale
                    enabled: view.model.textScaleEnabled
                    opacity: enabled ? 1 : 0.38
                    onMoved: view.model.setTextScale(value)
                    Accessible.name: L10n.textScale
                    background: Rectangle {
                        x: slider.leftPadding
                        y: slider.topPadding + slider.availableHeight / 2 - height / 2
                        width: slider.availableWidth
                        height: 16
                        radius: 8
                        color: Theme.scheme.secondaryContainer
                        // The filled part grows from the start edge, whichever side that is,
                        // and stops clear of the handle's focus ring, which is drawn in
                        // the same colour.
                        Rectangle {
                            readonly property real handleStart: slider.handle.x - slider.leftPadding
                            x: slider.mirrored ? parent.width - width : 0
                            width: Math.max(0, slider.mirrored ? parent.width - handleStart - slider.handle.width - 6
                                                               : handleStart - 6)
                            height: parent.height
                            radius: 8
                            color: Theme.scheme.primary
                        }
                    }
                    handle: Rectangle {
                        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                        y: slider.topPadding + slider.availableHeight / 2 - height / 2
                        width: 4
                        height: 36
                        radius: 2
                        color: Theme.scheme.primary
                        FocusRing { control: slider; controlRadius: 2 }
                    }
                }
                ReadText {
                    id: percent
                    objectName: "themeTextScalePercent"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: view.model.textScaleText
                    textFormat: Text.PlainText
                    font: Theme.labelLarge
                    color: Theme.scheme.onSurface
                }
            }
            Item { width: 1; height: 32 }
        }
    }
}
