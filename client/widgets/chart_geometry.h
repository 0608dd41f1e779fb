#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>

// The sums behind the dashboard's line and donut charts.
namespace chart {

// Each coordinate scaled into 0..1 over the series' own range; a coordinate
// with no range (one point, a flat series) becomes 0.
[[nodiscard]] QList<QPointF> renderPoints(const QList<QPointF> &points);

// The current points, each moved from its previous place by t where it had
// one; points beyond the previous list stand at their final place.
[[nodiscard]] QList<QPointF> interpolatePoints(const QList<QPointF> &previous, const QList<QPointF> &current, double t);

// The smoothed line through normalised points over the top 70 % of `size`.
[[nodiscard]] QPainterPath linePath(const QList<QPointF> &points, QSizeF size);
// The line closed along a base 4 below the bottom edge.
[[nodiscard]] QPainterPath fillPath(const QPainterPath &line, QSizeF size);

// A slice: the caller's value plus one, so that a zero still shows.
struct DonutChartData {
    DonutChartData(double value, QColor color) : storedValue(value + 1), color(color) {}
    double storedValue;
    QColor color;
    bool operator==(const DonutChartData &o) const { return storedValue == o.storedValue && color == o.color; }
    [[nodiscard]] QString toString() const;
};

[[nodiscard]] double logTransform(double v);
[[nodiscard]] double inverseLogTransform(double s);

// Slices moving from old to new on a log scale; a list of another length (or
// an empty one) is taken as it is.
[[nodiscard]] QList<DonutChartData> interpolateDonut(const QList<DonutChartData> &oldData,
                                                     const QList<DonutChartData> &newData, double t);

struct DonutArc {
    int slice;     // index into the slices
    double start;  // radians, clockwise from three o'clock
    double sweep;  // radians, clockwise
};

struct DonutGeometry {
    QPointF center;
    double diameter = 0;
    double gap = 0;  // radians between two slices, rounded caps included
    QList<DonutArc> arcs;
};

// Where the arcs go in a box of `size` with rings `strokeWidth` wide. No arcs
// when there is nothing to share out or the box is too small for the ring.
[[nodiscard]] DonutGeometry donutGeometry(const QList<double> &values, QSizeF size, double strokeWidth);

}  // namespace chart
