import QtQuick
import Pelko

// Fades and scales its content in once, when first shown; a new child does not
// restart it.
Item {
    id: root
    default property alias content: holder.data
    property real progress
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    NumberAnimation on progress {
        from: 0; to: 1; duration: 300
        easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.easeInOut
    }

    // Scale follows the decelerate curve of the same progress.
    function decelerate(t) {
        // Solve the cubic (0,0,0.2,1) for x = t by bisection; y is the result.
        let lo = 0, hi = 1
        for (let i = 0; i < 24; ++i) {
            const m = (lo + hi) / 2
            const x = 3 * (1 - m) * (1 - m) * m * 0 + 3 * (1 - m) * m * m * 0.2 + m * m * m
            if (x < t) lo = m; else hi = m
        }
        const s = (lo + hi) / 2
        return 3 * (1 - s) * (1 - s) * s * 0 + 3 * (1 - s) * s * s * 1 + s * s * s
    }

    Item {
        id: holder
        anchors.fill: parent
        opacity: Math.min(1, root.progress / 0.3)
        scale: 0.7 + 0.3 * root.decelerate(root.progress)
    }
}
