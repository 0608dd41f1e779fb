import QtQuick
import Pelko

// What stands in for an embedded site that cannot be shown: why, and the
// button that hands the site to the system browser. The reason is read out
// as the eye reads it.
Column {
    id: panel
    property string text: ""
    property alias buttonText: open.text
    property alias buttonName: open.objectName
    property alias buttonEnabled: open.enabled
    signal openClicked()

    // Whether the keyboard is in `view` (the site's view, about to hide).
    function keyboardIn(view: Item): bool {
        if (view === null) return false
        for (let at = panel.Window.activeFocusItem; at !== null; at = at.parent)
            if (at === view) return true
        return false
    }
    // The keyboard would stay in the hidden view, typing into nothing: the
    // button takes it over, with its ring, as the user could not tell where
    // it went otherwise.
    function takeKeyboard() { open.forceActiveFocus(Qt.TabFocusReason) }

    spacing: 12
    Icon {
        anchors.horizontalCenter: parent.horizontalCenter
        name: "error_outline"
        size: 40
        color: Theme.scheme.error
    }
    Text {
        width: parent.width
        visible: text !== ""
        text: panel.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font: Theme.bodySmall
        color: Theme.scheme.onSurfaceVariant
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
    }
    OpenInBrowserButton {
        id: open
        anchors.horizontalCenter: parent.horizontalCenter
        onClicked: panel.openClicked()
    }
}
