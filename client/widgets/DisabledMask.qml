import QtQuick
import Pelko

// Greys its content while disabled (each channel becomes luma + 30, alpha
// kept). The content item is the same throughout, so it keeps its state.
Item {
    id: root
    property bool disabled: false
    default property alias content: wrapper.data
    implicitWidth: wrapper.childrenRect.width
    implicitHeight: wrapper.childrenRect.height
    Item {
        id: wrapper
        objectName: "disabledMaskWrapper"
        anchors.fill: parent
        layer.enabled: root.disabled
        layer.effect: ShaderEffect {
            fragmentShader: "qrc:/qt/qml/Pelko/shaders/disabled_mask.frag.qsb"
        }
    }
}
