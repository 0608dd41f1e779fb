import QtQuick
import Pelko
import Pelko.App

// The settings behind a quick-option card: one section of rows.
AdaptiveSheetScaffold {
    id: root
    default property alias rows: section.items
    // What the rows edit; the card that opened the sheet sets it.
    property NetworkSettingModel network: null
    implicitHeight: isBottom ? 16 + 4 + 56 + section.implicitHeight + 24 : 0
    GenerateSection {
        id: section
        width: root.width
    }
}
