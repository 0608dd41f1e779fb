import QtQuick
import Pelko

// Clamping physics of the live lists: an overscrolled list that is let go
// goes straight back to its edge instead of springing back across the screen.
QtObject {
    id: root
    property Flickable target: null
    // Slower releases are no fling.
    property real minFlingVelocity: 50

    readonly property real minExtent: target ? target.originY - target.topMargin : 0
    readonly property real maxExtent: target ? Math.max(minExtent, target.originY + target.contentHeight
                                                        + target.bottomMargin - target.height) : 0

    function release(velocity) {
        return _follow(OverlayMath.planFling(target.contentY, minExtent, maxExtent, velocity, minFlingVelocity))
    }
    // plan: {kind: "fling" | "settle" | "none", target}
    function _follow(plan) {
        if (plan.kind === "fling") return plan
        target.cancelFlick()
        if (plan.kind === "settle") target.contentY = plan.target
        return plan
    }

    property Connections _watch: Connections {
        target: root.target
        function onDraggingChanged() { if (!root.target.dragging) root.release(root.target.verticalVelocity) }
    }
    onTargetChanged: if (target) target.boundsBehavior = Flickable.DragOverBounds
}
