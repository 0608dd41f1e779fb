import QtQuick
import Pelko
import Pelko.App

// Turns quick taps on what it covers into the pass-phrase prompt; laid over
// the guarded content, it takes taps on its whole area and shows nothing.
// `unlocked` follows the right pass phrase; anything else closes quietly.
Item {
    id: gate
    objectName: "secretTapGate"
    // The accepted digest; this build's by default.
    property alias digest: gateState.digest
    readonly property SecretGateModel model: gateState
    signal unlocked()

    SecretGateModel {
        id: gateState
        onUnlocked: gate.unlocked()
    }
    TapHandler {
        onTapped: if (gateState.tap()) gate._prompt()
    }
    function _prompt() {
        const host = ViewContext.dialogHostFor(gate) as DialogHost
        if (!host) { gateState.promptClosed(false); return }
        host.showCommonDialog(prompt, { gate: gateState }, function (result) {
            // Nothing happens for a gate that went while the prompt was open.
            if (gateState) gateState.promptClosed(result === true)
        })
    }
    Component { id: prompt; SecretPromptDialog {} }
}
