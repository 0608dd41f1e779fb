import QtQuick
import Pelko

// How much of an archive a restore brings back: only the profile data, or
// the settings too. Closes with a RestoreOption value (0 all, 1 profiles only).
CommonDialog {
    id: root
    objectName: "restoreOptions"
    title: L10n.restore
    leftInset: 8
    rightInset: 8
    bottomInset: 8

    ListItem {
        objectName: "restoreOnlyConfig"
        width: root.box.width
        title: L10n.restoreOnlyConfig
        tapAction: function () { root.done(1) }
    }
    ListItem {
        objectName: "restoreAllData"
        width: root.box.width
        title: L10n.restoreAllData
        tapAction: function () { root.done(0) }
    }
}
