import QtQuick

// A text the eye reads, heard as it is shown: a reader's tree holds no
// plain text item by itself. Hidden, it leaves the tree.
Text {
    textFormat: Text.PlainText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Accessible.ignored: !visible
}
