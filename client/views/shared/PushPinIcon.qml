import QtQuick

// A push pin: filled while the window stays on top, drawn in outline while it
// does not.
Canvas {
    id: pin
    property bool filled: false
    property color color: "black"
    property real size: 20
    width: size
    height: size
    onFilledChanged: requestPaint()
    onColorChanged: requestPaint()
    onSizeChanged: requestPaint()
    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        // The pin on a 24-unit grid.
        ctx.scale(width / 24, height / 24)
        ctx.beginPath()
        ctx.moveTo(16, 9)
        ctx.lineTo(16, 4)
        ctx.lineTo(17, 4)
        ctx.quadraticCurveTo(18, 4, 18, 3)
        ctx.quadraticCurveTo(18, 2, 17, 2)
        ctx.lineTo(7, 2)
        ctx.quadraticCurveTo(6, 2, 6, 3)
        ctx.quadraticCurveTo(6, 4, 7, 4)
        ctx.lineTo(8, 4)
        ctx.lineTo(8, 9)
        ctx.bezierCurveTo(8, 10.66, 6.66, 12, 5, 12)
        ctx.lineTo(5, 14)
        ctx.lineTo(10.97, 14)
        ctx.lineTo(10.97, 21)
        ctx.lineTo(11.97, 22)
        ctx.lineTo(12.97, 21)
        ctx.lineTo(12.97, 14)
        ctx.lineTo(19, 14)
        ctx.lineTo(19, 12)
        ctx.bezierCurveTo(17.34, 12, 16, 10.66, 16, 9)
        ctx.closePath()
        if (pin.filled) {
            ctx.fillStyle = pin.color
            ctx.fill()
        } else {
            ctx.strokeStyle = pin.color
            ctx.lineWidth = 1.6
            ctx.lineJoin = "round"
            ctx.stroke()
        }
    }
}
