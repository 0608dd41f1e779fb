import QtQuick
import QtTest
import Pelko

Item {
    id: root
    width: 400
    height: 400

    Component {
        id: donutComponent
        DonutChart {
            width: 120
            height: 120
            duration: 300
            slices: [{ value: 0, color: "red" }, { value: 0, color: "blue" }]
        }
    }

    Component {
        id: lineComponent
        LineChart {
            width: 200
            height: 100
            color: "steelblue"
            duration: 200
            points: [Qt.point(0, 1), Qt.point(1, 3)]
        }
    }

    TestCase {
        name: "Charts"
        when: windowShown

        function test_donutAnimatesOnALogScaleAndSwitchesOnNewCounts() {
            const donut = createTemporaryObject(donutComponent, root)
            let arcs = donut.arcs()
            compare(arcs.length, 2)
            fuzzyCompare(arcs[0].sweep, arcs[1].sweep, 1e-9)

            donut.slices = [{ value: 1000, color: "red" }, { value: 1000000, color: "blue" }]
            verify(donut.progress < 1)
            tryCompare(donut, "progress", 1)
            arcs = donut.arcs()
            fuzzyCompare(arcs[1].sweep / arcs[0].sweep, 1000002 / 1002, 1e-6)

            donut.slices = [{ value: 1, color: "red" }, { value: 1, color: "blue" }, { value: 1, color: "green" }]
            compare(donut.arcs().length, 3)
            fuzzyCompare(donut.arcs()[0].sweep, donut.arcs()[2].sweep, 1e-9)
        }

        function test_lineChartRunsForwardOnANewList() {
            const line = createTemporaryObject(lineComponent, root)
            compare(line.progress, 1)
            line.points = [Qt.point(0, 3), Qt.point(1, 1), Qt.point(2, 2)]
            verify(line.progress < 1)
            tryCompare(line, "progress", 1)
            // The same values again change nothing.
            line.points = [Qt.point(0, 3), Qt.point(1, 1), Qt.point(2, 2)]
            compare(line.progress, 1)
            line.duration = 0
            line.points = [{ x: 0, y: 0 }, { x: 1, y: 5 }]
            compare(line.progress, 1)
            compare(line.points.length, 2)
        }
    }
}
