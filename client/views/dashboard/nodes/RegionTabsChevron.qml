import QtQuick
import Pelko

// A chevron at one end of the region tab strip: a click scrolls the strip
// three quarters of its width toward that end. For the pointer only: the
// strip itself takes the arrows, and a screen reader lists every tab.
IconButton {
    id: chevron
    required property ListView strip
    // Toward the reading start (else the end).
    required property bool towardStart
    required property bool rightToLeft
    // The physical side it scrolls toward.
    readonly property bool pointsLeft: towardStart !== rightToLeft
    anchors.verticalCenter: parent.verticalCenter
    // Named in the reading direction: the icon turns itself under right to left.
    iconName: towardStart ? "chevron_left" : "chevron_right"
    focusPolicy: Qt.NoFocus
    Accessible.ignored: true
    onClicked: {
        const step = chevron.strip.width * 0.75
        const firstX = chevron.strip.originX - chevron.strip.leftMargin
        const lastX = Math.max(firstX, chevron.strip.originX + chevron.strip.contentWidth
                               + chevron.strip.rightMargin - chevron.strip.width)
        const next = chevron.strip.contentX + (chevron.pointsLeft ? -step : step)
        chevron.strip.contentX = Math.max(firstX, Math.min(lastX, next))
    }
}
