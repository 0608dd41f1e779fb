import QtQuick

// The application icon, drawn: a deep blue disc with a white shield holding a
// keyhole, clipped to a circle.
Item {
    id: root
    implicitWidth: 96
    implicitHeight: 96

    Canvas {
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const w = width, h = height, r = Math.min(w, h) / 2
            const g = ctx.createLinearGradient(0, 0, w, h)
            g.addColorStop(0, "#3D7BFA")
            g.addColorStop(1, "#1B3A9C")
            ctx.fillStyle = g
            ctx.beginPath()
            ctx.arc(w / 2, h / 2, r, 0, Math.PI * 2)
            ctx.fill()

            // Shield.
            ctx.fillStyle = "white"
            ctx.beginPath()
            ctx.moveTo(w * 0.5, h * 0.2)
            ctx.lineTo(w * 0.74, h * 0.3)
            ctx.quadraticCurveTo(w * 0.74, h * 0.66, w * 0.5, h * 0.8)
            ctx.quadraticCurveTo(w * 0.26, h * 0.66, w * 0.26, h * 0.3)
            ctx.closePath()
            ctx.fill()

            // Keyhole.
            ctx.fillStyle = "#1F47B8"
            ctx.beginPath()
            ctx.arc(w * 0.5, h * 0.45, w * 0.065, 0, Math.PI * 2)
            ctx.fill()
            ctx.beginPath()
            ctx.moveTo(w * 0.47, h * 0.47)
            ctx.lineTo(w * 0.53, h * 0.47)
            ctx.lineTo(w * 0.55, h * 0.62)
            ctx.lineTo(w * 0.45, h * 0.62)
            ctx.closePath()
            ctx.fill()
        }
    }
}
