import QtQuick
import Pelko

// The floating delay-test button of the tab layout: it shrinks and fades out
// while the test runs and comes back when it ends, so a second test cannot
// start on top of the first.
CommonFloatingActionButton {
    id: button
    // Starts the test; the button comes back on finished().
    property var testAction: null
    readonly property bool running: hide.running || away
    property bool away: false
    objectName: "proxiesDelayTest"
    iconName: "network_ping"
    label: L10n.delayTest
    scale: shown
    opacity: shown
    property real shown: 1
    onClicked: {
        if (running) return
        away = true
        hide.from = 1
        hide.to = 0
        hide.start()
        if (testAction) testAction.call(button)
    }
    // The test has ended: grow back.
    function finished() {
        if (!away) return
        away = false
        hide.stop()
        hide.from = button.shown
        hide.to = 1
        hide.start()
    }
    NumberAnimation {
        id: hide
        target: button
        property: "shown"
        duration: 400
        easing.type: Easing.InOutBack
    }
}
