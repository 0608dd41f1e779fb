import QtQuick
import Pelko
import QtQuick.Controls.Basic

Rectangle {
    color: Theme.scheme.surface
    Row {
        x: 24; y: 24; spacing: 24
        Rectangle {
            width: 300; height: slide.height + 2; color: Theme.scheme.surfaceContainer; radius: 14
            AnimatedCrossSlide {
                id: slide
                width: 300
                crossSlideState: "showSecond"
                firstChild: Text { text: "First child"; font: Theme.titleMedium; color: Theme.scheme.onSurface; padding: 16 }
                secondChild: Column { padding: 16; spacing: 8
                    Text { text: "Second child"; font: Theme.titleMedium; color: Theme.scheme.onSurface }
                    Text { text: "taller, so the box grew"; font: Theme.bodyMedium; color: Theme.scheme.onSurfaceVariant } }
            }
        }
        Column {
            spacing: 12
            Row { spacing: 12; CommonExpandIcon { expand: false } CommonExpandIcon { expand: true } }
            CommonProxyDecorator { lift: 1; Rectangle { width: 200; height: 48; radius: 14; color: Theme.scheme.secondaryContainer } }
        }
    }
    Flickable {
        id: list
        x: 24; y: 200; width: 300; height: 300
        contentHeight: 1200
        clip: true
        Column { Repeater { model: 30; Text { text: "Entry " + index; color: Theme.scheme.onSurface; height: 40 } } }
        ScrollBar.vertical: CommonScrollBar { thumbVisibility: true; trackVisibility: true }
    }
    FloatLayout {
        x: 400; y: 200; width: 300; height: 300
        Rectangle { anchors.fill: parent; color: Theme.scheme.surfaceContainerLow; radius: 14 }
        floatingChild: FloatWrapper { Rectangle { width: 56; height: 56; radius: 16; color: Theme.scheme.primaryContainer } }
    }
}
