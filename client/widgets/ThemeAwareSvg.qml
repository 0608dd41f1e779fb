import QtQuick
import Pelko

// An illustration whose four placeholder colours take the scheme's colours;
// recoloured on every theme change.
Item {
    id: root
    property string source: ""
    implicitWidth: 200
    implicitHeight: 200
    readonly property string svgText: SvgAssets.recolored(source, Theme.scheme.secondaryContainer, Theme.scheme.primary,
                                                          Theme.scheme.surface, Theme.scheme.outlineVariant)
    Image {
        objectName: "illustration"
        anchors.fill: parent
        visible: root.svgText !== ""
        source: root.svgText === "" ? "" : "data:image/svg+xml;utf8," + encodeURIComponent(root.svgText)
        sourceSize.width: 200
        sourceSize.height: 200
    }
    Icon { anchors.centerIn: parent; visible: root.svgText === ""; name: "error"; size: 48; color: Theme.scheme.error }
}
