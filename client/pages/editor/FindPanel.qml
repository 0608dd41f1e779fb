import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Pelko
import Pelko.App

// The editor's find bar: the query with its case and pattern toggles, "i/n"
// (or "none"), previous and next (wrapping), and close. One row when wide;
// in the narrow layout the result and buttons go above the query.
Rectangle {
    id: panel
    required property EditorDocument model
    property bool narrow: false
    readonly property bool hasResult: model.matchCount > 0
    readonly property alias field: queryField
    signal closeRequested()
    objectName: "findPanel"
    height: narrow ? 112 : 60
    color: Theme.scheme.surface

    function resultText(): string {
        return panel.hasResult ? (panel.model.currentMatch + 1) + "/" + panel.model.matchCount : L10n.none
    }

    // Heard as a check box; drawn filled while its option is on.
    component Toggle: T.CheckBox {
        id: toggle
        property string label: ""
        property bool on: false
        signal flipped()
        implicitWidth: 28
        implicitHeight: 28
        checked: on
        focusPolicy: Qt.NoFocus
        Accessible.name: label
        Accessible.ignored: !visible
        onClicked: toggle.flipped()
        nextCheckState: function () { return toggle.on ? Qt.Unchecked : Qt.Checked }
        indicator: null
        background: Rectangle {
            radius: 6
            color: toggle.on ? Theme.scheme.secondaryContainer : "transparent"
            border.width: toggle.on ? 0 : 1
            border.color: Theme.scheme.outlineVariant
        }
        contentItem: Text {
            text: toggle.label
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font: Theme.labelMedium
            color: toggle.on ? Theme.scheme.onSecondaryContainer : Theme.scheme.onSurfaceVariant
        }
    }

    Row {
        id: input
        spacing: 8
        anchors.left: parent.left
        anchors.leftMargin: 16
        y: panel.narrow ? 12 + 28 + 4 : (panel.height - height) / 2
        TextField {
            id: queryField
            objectName: "findField"
            // Room kept for the result and buttons whatever the count says, so the
            // toggles stay put while the user types.
            width: Math.min(360, panel.width - 32 - (panel.narrow ? 0 : 184)) - 2 * 36 - 4
            height: (Theme.measure ? Theme.measure.bodyMediumHeight : 20) + 16
            leftPadding: 12
            rightPadding: 12
            topPadding: 0
            bottomPadding: 0
            verticalAlignment: TextInput.AlignVCenter
            font: Theme.bodyMedium
            color: Theme.scheme.onSurface
            placeholderText: L10n.search
            placeholderTextColor: Theme.scheme.onSurfaceVariant
            text: panel.model.query
            onTextEdited: panel.model.query = text
            background: Rectangle {
                radius: 4
                color: "transparent"
                border.width: queryField.activeFocus ? 2 : 1
                border.color: queryField.activeFocus ? Theme.scheme.primary : Theme.scheme.outline
            }
            // Enter goes to the next match and keeps the keyboard here.
            Keys.onReturnPressed: if (panel.hasResult) panel.model.findNext()
            Keys.onEnterPressed: if (panel.hasResult) panel.model.findNext()
            Keys.onEscapePressed: panel.closeRequested()
            Accessible.name: L10n.search
            Accessible.ignored: !visible
        }
        Toggle {
            objectName: "findCase"
            anchors.verticalCenter: parent.verticalCenter
            label: "Aa"
            on: panel.model.caseSensitive
            onFlipped: panel.model.caseSensitive = !panel.model.caseSensitive
        }
        Toggle {
            objectName: "findRegex"
            anchors.verticalCenter: parent.verticalCenter
            label: ".*"
            on: panel.model.regularExpression
            onFlipped: panel.model.regularExpression = !panel.model.regularExpression
        }
    }
    Row {
        id: buttons
        spacing: 2
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: panel.narrow ? 12 : (panel.height - height) / 2
        CommonMinIconButtonTheme {
            Row {
                spacing: 2
                Text {
                    objectName: "findResult"
                    anchors.verticalCenter: parent.verticalCenter
                    rightPadding: 4
                    text: panel.resultText()
                    textFormat: Text.PlainText
                    font: Theme.labelLarge
                    color: Theme.scheme.onSurfaceVariant
                }
                IconButton {
                    objectName: "findPrevious"
                    iconName: "keyboard_arrow_up"
                    text: "previous"
                    enabled: panel.hasResult
                    opacity: enabled ? 1 : 0.38
                    onClicked: panel.model.findPrevious()
                }
                IconButton {
                    objectName: "findNext"
                    iconName: "keyboard_arrow_down"
                    text: "next"
                    enabled: panel.hasResult
                    opacity: enabled ? 1 : 0.38
                    onClicked: panel.model.findNext()
                }
                Item { width: 2; height: 1 }
                IconButton {
                    objectName: "findClose"
                    iconName: "close"
                    text: L10n.close
                    iconColor: Theme.scheme.onSecondaryContainer
                    background: Rectangle { radius: UiGeometry.pillRadius(width, Screen.devicePixelRatio); color: Theme.scheme.secondaryContainer }
                    onClicked: panel.closeRequested()
                }
            }
        }
    }
}
