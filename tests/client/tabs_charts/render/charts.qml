import QtQuick
import Pelko

// Line charts (varied, flat, single point) and donuts (two slices, zeros, many).
Rectangle {
    color: Theme.scheme.surface
    Column {
        x: 20; y: 20
        spacing: 20
        LineChart {
            width: 340; height: 120
            color: Theme.scheme.primary
            points: {
                const out = []
                // A minute of speed samples, one a second.
                for (let i = 0; i < 60; ++i)
                    out.push(Qt.point(i, 400 + 260 * Math.sin(i / 7) + 90 * Math.sin(i / 2.3) + (i * 37 % 11) * 8))
                return out
            }
        }
        LineChart {
            width: 340; height: 80
            color: Theme.scheme.tertiary
            points: [Qt.point(0, 5), Qt.point(1, 5), Qt.point(2, 5)]
        }
        LineChart {
            width: 340; height: 80
            color: Theme.scheme.secondary
            points: [Qt.point(0, 5)]
        }
    }
    Column {
        x: 420; y: 20
        spacing: 20
        DonutChart {
            width: 160; height: 160
            slices: [{ value: 1000, color: Theme.scheme.primary }, { value: 1000000, color: Theme.scheme.tertiary }]
        }
        DonutChart {
            width: 120; height: 120
            slices: [{ value: 0, color: Theme.scheme.primary }, { value: 0, color: Theme.scheme.secondary }]
        }
        DonutChart {
            width: 200; height: 200
            slices: [1, 2, 3, 4, 5, 6].map(v => ({ value: v * 10, color: Qt.hsla(v / 6, 0.6, 0.5, 1) }))
        }
    }
}
