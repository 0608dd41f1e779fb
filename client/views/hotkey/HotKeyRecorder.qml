pragma ComponentBehavior: Bound
import QtQuick
import Pelko
import Pelko.App

// Records a key combination from the physical keys pressed while it is open.
// It holds the keyboard and takes every key event, so no other shortcut of
// the window fires while the user presses keys.
CommonDialog {
    id: dialog
    objectName: "hotKeyRecorder"
    required property HotKeyModel model
    actions: [
        TextButton { objectName: "removeButton"; text: L10n.remove; onClicked: dialog.done("remove") },
        TextButton { id: confirmButton; objectName: "confirmButton"; text: L10n.confirm; onClicked: dialog.done("confirm") }
    ]

    Item {
        id: keys
        objectName: "hotKeyKeys"
        width: 300
        // Room inside for the ring: the dialog's content clips what stands out.
        readonly property real inset: 6
        height: Math.max(prompt.visible ? prompt.implicitHeight : 0, flow.visible ? flow.implicitHeight : 0) + 2 * inset
        // The dialog host focuses the first stop: this one, not a button.
        activeFocusOnTab: true
        focus: true
        Accessible.role: Accessible.StaticText
        Accessible.name: dialog.model.pendingKey === "" ? L10n.pressKeyboard : dialog.model.pendingText
        Accessible.focusable: true
        Accessible.ignored: !visible
        Keys.onPressed: (event) => {
            dialog.model.press(event.nativeScanCode)
            event.accepted = true
        }
        // Every key is recorded here, Tab and Escape too: once a combination
        // has its key and the keys are let go, the keyboard moves on to
        // Confirm, from where Tab and Escape work as everywhere else.
        Keys.onReleased: (event) => {
            dialog.model.release(event.nativeScanCode)
            event.accepted = true
            if (!event.isAutoRepeat && dialog.model.pendingKey !== "" && !dialog.model.holding)
                confirmButton.forceActiveFocus(Qt.TabFocusReason)
        }
        Keys.onShortcutOverride: (event) => { event.accepted = true }

        // The keys take the keyboard only as the dialog's first stop or from
        // Tab (no press focuses them), so the ring shows whenever they hold it.
        FocusRing {
            objectName: "hotKeyKeysFocusRing"
            control: null
            anchors.margins: 0
            controlRadius: 1
            visible: keys.activeFocus
        }

        Text {
            id: prompt
            objectName: "pressKeyboardText"
            x: keys.inset
            y: keys.inset
            width: parent.width - 2 * keys.inset
            visible: dialog.model.pendingKey === ""
            text: L10n.pressKeyboard
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.bodyLarge
            color: Theme.scheme.onSurface
        }
        Flow {
            id: flow
            x: keys.inset
            y: keys.inset
            width: parent.width - 2 * keys.inset
            visible: dialog.model.pendingKey !== ""
            spacing: 8
            Repeater {
                model: dialog.model.pendingModifiers
                delegate: KeyboardKeyBox {
                    required property string modelData
                    label: modelData
                }
            }
            Text {
                visible: dialog.model.pendingModifiers.length > 0
                height: keyBox.height
                verticalAlignment: Text.AlignVCenter
                text: "+"
                font.pixelSize: 16
                color: Theme.scheme.onSurface
            }
            KeyboardKeyBox {
                id: keyBox
                objectName: "hotKeyKeyBox"
                label: dialog.model.pendingKey
            }
        }
    }
}
