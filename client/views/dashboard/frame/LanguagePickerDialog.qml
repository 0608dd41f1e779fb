pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Pelko
import Pelko.App

// The language choice: follow the system, or one of the six languages by its
// own name. Choosing a row stores it and closes the dialog.
CommonDialog {
    id: dialog
    objectName: "languagePickerDialog"
    required property DashboardFrameModel frame
    // Read once when the dialog opens.
    readonly property int marked: frame.selectedLanguageRow()
    title: L10n.language
    leftInset: 0
    rightInset: 0
    Column {
        width: dialog.box.width
        Repeater {
            model: dialog.frame.languageNames
            // A radio button, so that screen readers hear which is chosen.
            delegate: T.RadioButton {
                id: row
                required property int index
                required property string modelData
                objectName: "languageRow_" + index
                // Not the parent's: a language chosen renames the rows, and the
                // old ones are torn down without a parent while the dialog closes.
                width: dialog.box.width
                height: 52
                leftPadding: 24
                rightPadding: 24
                focusPolicy: Qt.StrongFocus
                autoExclusive: false
                checked: index === dialog.marked
                text: index === 0 ? L10n.followSystemLang : modelData
                Accessible.name: text
                Accessible.ignored: !visible
                Keys.onReturnPressed: row.clicked()
                Keys.onEnterPressed: row.clicked()
                Accessible.onPressAction: if (row.enabled) row.clicked()
                // The chosen language takes the keyboard, after the host gave
                // it to the first row.
                Component.onCompleted: if (index === dialog.marked) ViewContext.later(row, () => {
                    row.forceActiveFocus(Qt.TabFocusReason)
                    dialog.scrollIntoView(row)
                })
                onClicked: {
                    dialog.frame.chooseLanguage(index)
                    dialog.done(index)
                }
                indicator: null
                // The ring beside the tint, not in it (the tint is
                // transparent at rest), and inside the row, which the
                // dialog's scrolling body clips at its sides.
                background: Item {
                    Rectangle {
                        anchors.fill: parent
                        color: Theme.scheme.onSurface
                        opacity: row.down ? 0.1 : row.hovered ? 0.06 : 0
                    }
                    FocusRing { control: row; controlRadius: 4; anchors.margins: 1 }
                }
                contentItem: Row {
                    spacing: 16
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        radius: 10
                        color: "transparent"
                        border.width: 2
                        border.color: row.index === dialog.marked ? Theme.scheme.primary : Theme.scheme.onSurfaceVariant
                        Rectangle {
                            anchors.centerIn: parent
                            width: 10
                            height: 10
                            radius: 5
                            visible: row.index === dialog.marked
                            color: Theme.scheme.primary
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.text
                        textFormat: Text.PlainText
                        font: Theme.bodyLarge
                        color: Theme.scheme.onSurface
                    }
                }
            }
        }
    }
}
