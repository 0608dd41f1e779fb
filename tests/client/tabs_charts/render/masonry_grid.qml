import QtQuick
import Pelko

// Profile-style cards of mixed heights and the colour preview's 72 × 72 tiles.
Rectangle {
    color: Theme.scheme.surface
    MasonryGrid {
        x: 20; y: 20; width: 480
        crossAxisCount: 3
        mainAxisSpacing: 12
        crossAxisSpacing: 12
        Repeater {
            model: [120, 60, 90, 140, 70, 100, 50]
            Rectangle {
                required property int modelData
                required property int index
                implicitHeight: modelData
                radius: 12
                color: index % 2 ? Theme.scheme.secondaryContainer : Theme.scheme.primaryContainer
                MasonryGrid.crossAxisCellCount: index === 4 ? 2 : 1
            }
        }
    }
    MasonryGrid {
        x: 560; y: 20; width: 72
        crossAxisCount: 2
        Rectangle { color: Theme.scheme.primary; MasonryGrid.mainAxisCellCount: 2 }
        Rectangle { color: Theme.scheme.secondary; MasonryGrid.mainAxisCellCount: 1 }
        Rectangle { color: Theme.scheme.tertiary; MasonryGrid.mainAxisCellCount: 1 }
    }
}
