import QtQuick
import QtTest
import Pelko

Item {
    id: root
    width: 400
    height: 400

    Component {
        id: gridComponent
        MasonryGrid {
            objectName: "grid"
            width: 210
            crossAxisCount: 2
            mainAxisSpacing: 10
            crossAxisSpacing: 10
            Rectangle { property int span: 1; MasonryGrid.crossAxisCellCount: span; implicitHeight: 100; color: "red" }
            Rectangle { implicitHeight: 50; color: "green" }
            Rectangle { implicitHeight: 70; color: "blue" }
        }
    }

    Component {
        id: tilesComponent
        MasonryGrid {
            width: 72
            crossAxisCount: 2
            Rectangle { MasonryGrid.mainAxisCellCount: 2 }
            Rectangle { MasonryGrid.mainAxisCellCount: 1 }
            Rectangle { MasonryGrid.mainAxisCellCount: 1 }
        }
    }

    Component {
        id: repeaterComponent
        MasonryGrid {
            width: 300
            crossAxisCount: 3
            Repeater {
                model: 4
                Rectangle { implicitHeight: 20 + index * 10 }
            }
        }
    }

    TestCase {
        name: "MasonryGrid"
        when: windowShown

        function test_shortColumnTakesTheNextChild() {
            const grid = createTemporaryObject(gridComponent, root)
            grid.forceLayout()
            const b = 110
            const kids = grid.children
            compare(Qt.point(kids[0].x, kids[0].y), Qt.point(0, 0))
            compare(Qt.point(kids[1].x, kids[1].y), Qt.point(b, 0))
            compare(Qt.point(kids[2].x, kids[2].y), Qt.point(b, 60))
            compare(kids[0].width, 100)
            compare(grid.height, 130)
            compare(grid.clip, false)
        }

        function test_cellTilesFillASquare() {
            const grid = createTemporaryObject(tilesComponent, root)
            grid.forceLayout()
            const kids = grid.children
            compare(Qt.rect(kids[0].x, kids[0].y, kids[0].width, kids[0].height), Qt.rect(0, 0, 36, 72))
            compare(Qt.rect(kids[2].x, kids[2].y, kids[2].width, kids[2].height), Qt.rect(36, 36, 36, 36))
            compare(grid.height, 72)
        }

        function test_changesLayOutAgainOnlyWhenValuesChange() {
            const grid = createTemporaryObject(gridComponent, root)
            grid.forceLayout()
            const before = grid.layoutCount
            grid.crossAxisCount = 2
            grid.mainAxisSpacing = 10
            grid.crossAxisSpacing = 10
            grid.children[0].span = 1
            waitForItemPolished(grid)  // a layout would have run by now
            compare(grid.layoutCount, before)

            grid.children[0].span = 2
            tryVerify(() => grid.layoutCount > before)
            compare(grid.children[0].width, 210)
            compare(Qt.point(grid.children[1].x, grid.children[1].y), Qt.point(0, 110))

            grid.crossAxisCount = 3
            tryCompare(grid.children[1], "width", (210 - 20) / 3)
        }

        function test_naturalHeightChangeMovesNeighbours() {
            const grid = createTemporaryObject(gridComponent, root)
            grid.forceLayout()
            grid.children[1].implicitHeight = 150
            tryCompare(grid.children[2], "x", 0)
            compare(grid.children[2].y, 110)
        }

        function test_tooSmallHeightClips() {
            const grid = createTemporaryObject(gridComponent, root)
            grid.forceLayout()
            grid.height = 40
            verify(grid.overflow)
            verify(grid.clip)
        }

        function test_repeaterTakesNoPlace() {
            const grid = createTemporaryObject(repeaterComponent, root)
            grid.forceLayout()
            const placed = []
            for (let i = 0; i < grid.children.length; ++i)
                if (grid.children[i].width > 0) placed.push(grid.children[i])
            compare(placed.length, 4)
            compare(placed[0].x, 0)
            compare(placed[3].x, 0)
            compare(placed[3].y, 20)
        }

        function test_emptyGridIsZeroHigh() {
            const grid = Qt.createQmlObject('import Pelko; MasonryGrid { width: 100; mainAxisSpacing: 8 }', root)
            grid.forceLayout()
            compare(grid.contentHeight, -8)
            compare(grid.height, 0)
            grid.destroy()
        }
    }
}
