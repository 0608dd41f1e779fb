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

    Component {
        id: defaultIcon
        Text {
            objectName: "defaultTargetIcon"
            width: root.size; height: root.size
            text: TargetIcon.defaultIconText()
            font.family: "Material Icons"
            font.pixelSize: root.size
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: Theme.scheme.onSurfaceVariant
        }
    }
    Component {
        id: inlineIcon
        Item {
            width: root.size; height: root.size
            Image {
                id: decoded
                objectName: "inlineTargetIcon"
                anchors.fill: parent
                source: root.inlineUrl
                sourceSize: Qt.size(root.size, root.size)
                fillMode: Image.PreserveAspectFit
                visible: status === Image.Ready
            }
            Loader { anchors.fill: parent; active: decoded.status === Image.Error; sourceComponent: defaultIcon }
        }
    }
    Component {
        id: webIcon
        ImageCacheWidget {
            objectName: "webTargetIcon"
            width: root.size; height: root.size
            url: root.src
            fallback: defaultIcon
        }
    }
    Loader {
        objectName: "targetIconContent"
        anchors.fill: parent
        sourceComponent: root.mode === "default" ? defaultIcon : root.mode === "inline" ? inlineIcon : webIcon
    }
}
