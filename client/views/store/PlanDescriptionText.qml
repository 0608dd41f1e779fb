import QtQuick
import Pelko

// A plan's description as plain runs: the bold ones bold, nothing the server
// wrote read as markup.
Text {
    id: description
    property var runs: []
    function escaped(text: string): string {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/\n/g, "<br/>")
    }
    // Styled text built here from escaped runs: only our own <b> and <br/> tags.
    text: {
        let out = ""
        for (const run of runs) out += run.bold ? "<b>" + escaped(run.text) + "</b>" : escaped(run.text)
        return out
    }
    textFormat: Text.StyledText
    wrapMode: Text.Wrap
    font: Theme.bodyMedium
    color: Theme.scheme.onSurfaceVariant
}
