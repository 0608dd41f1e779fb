import QtQuick
import Pelko.App

// The exit overlay over the whole window, faded in, in one of its phases.
Item {
    width: 760
    height: 760
    ExitingView {
        phase: 2
        shown: true
    }
}
