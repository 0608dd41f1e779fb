import QtQuick
import Pelko

// A proxy group's icon: from inline Base64 data, from a web address through the
// file cache, or the default icon when there is neither or it cannot be drawn.
Item {
    id: root
    property string src: ""
    property real size: 24
    width: size
    height: size
    readonly property string inlineUrl: TargetIcon.inlineImageUrl(src)
    readonly property string mode: src === "" ? "default" : inlineUrl !== "" ? "inline" : "web"

    // From its file: the image widget's loader instantiates it in its own context.
    readonly property Component defaultIcon: Qt.createComponent("DefaultTargetIcon.qml")

    Item {
        objectName: "targetIconContent"
        anchors.fill: parent
        DefaultTargetIcon {
            anchors.fill: parent
            visible: root.mode === "default" || (root.mode === "inline" && decoded.status === Image.Error)
        }
        Image {
            id: decoded
            objectName: "inlineTargetIcon"
            anchors.fill: parent
            source: root.mode === "inline" ? root.inlineUrl : ""
            sourceSize.width: root.size
            sourceSize.height: root.size
            fillMode: Image.PreserveAspectFit
            visible: root.mode === "inline" && status === Image.Ready
        }
        ImageCacheWidget {
            objectName: "webTargetIcon"
            anchors.fill: parent
            visible: root.mode === "web"
            url: root.mode === "web" ? root.src : ""
            fallback: root.defaultIcon
        }
    }
}
