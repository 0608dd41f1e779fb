import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Pelko

// A short note floating over the bottom of the window for a given time.
Popup {
    id: note
    objectName: "floatingNote"
    property string text: ""
    property color tone: Theme.status.success
    property int duration: 2000
    parent: T.Overlay.overlay
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - 24 : 0
    padding: 0
    closePolicy: Popup.NoAutoClose
    background: Rectangle { radius: 10; color: note.tone }
    contentItem: Text {
        objectName: "floatingNoteText"
        leftPadding: 16
        rightPadding: 16
        topPadding: 12
        bottomPadding: 12
        text: note.text
        textFormat: Text.PlainText
        font: Theme.bodyMedium
        color: Theme.status.textOn(note.tone)
        Accessible.role: Accessible.AlertMessage
        Accessible.name: note.text
        Accessible.ignored: !visible
        NoticeAnnouncer {
            target: note.contentItem
            text: note.text
            shown: note.visible
        }
    }
    Timer { id: timer; interval: note.duration; onTriggered: note.close() }
    function show(text: string, tone: color) {
        note.text = text
        note.tone = tone
        note.open()
        timer.restart()
    }
}
