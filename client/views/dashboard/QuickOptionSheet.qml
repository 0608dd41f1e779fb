import QtQuick
import Pelko

// The settings behind a quick-option card: one section of rows.
AdaptiveSheetScaffold {
    id: root
    default property alias rows: section.items
    implicitHeight: isBottom ? 16 + 4 + 56 + section.implicitHeight + 24 : 0
    GenerateSection {
        id: section
        width: root.width
    }
}
