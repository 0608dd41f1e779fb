import QtQuick

// An indeterminate circular progress indicator: a three-quarter arc turning
// once a second.
Item {
    id: root
    property real strokeWidth: 2
    property color color: "white"
    implicitWidth: 24
    implicitHeight: 24

    Canvas {
        id: arc
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = root.strokeWidth
            ctx.lineCap = "round"
            ctx.strokeStyle = root.color
            const r = Math.min(width, height) / 2 - root.strokeWidth
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, r, 0, Math.PI * 1.5)
            ctx.stroke()
        }
        RotationAnimation on rotation {
            from: 0; to: 360; duration: 1000
            loops: Animation.Infinite
            running: root.visible
        }
    }
    onColorChanged: arc.requestPaint()
    onStrokeWidthChanged: arc.requestPaint()
}
