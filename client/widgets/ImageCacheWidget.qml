import QtQuick
import Pelko

// An image downloaded once into the local file cache. Shows `fallback` until a
// file is known and whenever the file cannot be drawn.
Item {
    id: root
    property string url: ""
    property Component fallback
    readonly property string file: loader.file
    readonly property bool showsImage: image.status === Image.Ready
    implicitWidth: 24
    implicitHeight: 24

    ImageCacheLoader { id: loader; url: root.url }

    Image {
        id: image
        objectName: "cachedImage"
        anchors.fill: parent
        source: loader.file
        // An SVG is drawn at the item's size, a raster image scaled to fit.
        sourceSize: loader.isSvg ? Qt.size(width, height) : undefined
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        visible: status === Image.Ready
    }
    Loader {
        objectName: "imageFallback"
        anchors.fill: parent
        active: image.status !== Image.Ready
        sourceComponent: root.fallback
    }
}
