/*
 * Turns chart data into shapes to paint and keeps no state between calls. For a line chart, points
 * are scaled to 0..1, blended between two sets, and made into a path and the area under it; the
 * path takes y = 1 as the top, so it needs scaled points. For a donut, values are blended on a
 * logarithmic scale and laid out as arcs in radians.
 */
#include "widgets/chart_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace chart {

QList<QPointF> renderPoints(const QList<QPointF> &points) {
    if (points.isEmpty()) return {};
    double minX = points.first().x(), maxX = minX, minY = points.first().y(), maxY = minY;
    for (const QPointF &p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    const auto scaled = [](double v, double lo, double hi) {
        const double r = (v - lo) / (hi - lo);
        // Equal values give 0 / 0, which is not a number, so a flat line lies at 0 and a single
        // point becomes (0, 0).
        return std::isnan(r) ? 0.0 : r;
    };
    QList<QPointF> out;
    out.reserve(points.size());
    for (const QPointF &p : points) out.append(QPointF(scaled(p.x(), minX, maxX), scaled(p.y(), minY, maxY)));
    return out;
}

QList<QPointF> interpolatePoints(const QList<QPointF> &previous, const QList<QPointF> &current, double t) {
    QList<QPointF> out;
    out.reserve(current.size());
    for (qsizetype i = 0; i < current.size(); ++i) {
        // Points pair up by index: extra new ones appear at their final place, and extra old ones
        // are dropped.
        if (i < previous.size()) out.append(previous[i] + (current[i] - previous[i]) * t);
        else out.append(current[i]);
    }
    return out;
}

QPainterPath linePath(const QList<QPointF> &points, QSizeF size) {
    QPainterPath path;
    if (points.isEmpty()) return path;
    const double w = size.width();
    // The line keeps to the top 70%: in a height of 100, y = 1 is drawn at 0 and y = 0 at 70.
    const double h = size.height() * 0.7;
    const auto at = [&](double x, double y) { return QPointF(x * w, (1 - y) * h); };
    path.moveTo(at(points[0].x(), points[0].y()));
    for (qsizetype i = 1; i + 1 < points.size(); ++i) {
        const QPointF &p = points[i];
        const QPointF &q = points[i + 1];
        // An inner point only steers the curve, which ends halfway to the next point, so the joins
        // between curves have no corner.
        path.quadTo(at(p.x(), p.y()), at((p.x() + q.x()) / 2, (p.y() + q.y()) / 2));
    }
    path.lineTo(at(points.last().x(), points.last().y()));
    return path;
}

QPainterPath fillPath(const QPainterPath &line, QSizeF size) {
    QPainterPath fill = line;
    fill.lineTo(size.width(), size.height() + 4);
    fill.lineTo(0, size.height() + 4);
    fill.closeSubpath();
    return fill;
}

QString DonutChartData::toString() const {
    return QStringLiteral("DonutChartData{_value: ") + QString::number(storedValue) + QLatin1Char('}');
}

double logTransform(double v) {
    static const double logBaseInv = 1 / std::log(10.0);
    // 0.1 gives 0, 1 gives 1 and 100 gives 3. Anything below 0.1 counts as 0, which keeps the
    // logarithm away from zero and negative values.
    return v < 0.1 ? 0 : std::log(v) * logBaseInv + 1;
}

double inverseLogTransform(double s) { return s <= 0 ? 0 : std::pow(10.0, s - 1); }

QList<DonutChartData> interpolateDonut(const QList<DonutChartData> &oldData, const QList<DonutChartData> &newData,
                                       double t) {
    // Lists of different lengths cannot be paired, so the new data shows at once.
    if (newData.isEmpty() || newData.size() != oldData.size()) return newData;
    QList<DonutChartData> out;
    out.reserve(newData.size());
    for (qsizetype i = 0; i < newData.size(); ++i) {
        const double from = logTransform(oldData[i].storedValue);
        const double to = logTransform(newData[i].storedValue);
        // Halfway from 1 to 100 is 10, since 1 and 3 on the log scale average 2. The colour is the
        // new one from the start.
        out.append(DonutChartData(inverseLogTransform(from + (to - from) * t), newData[i].color));
    }
    return out;
}

DonutGeometry donutGeometry(const QList<double> &values, QSizeF size, double strokeWidth) {
    DonutGeometry g;
    g.center = QPointF(size.width() / 2, size.height() / 2);
    // The stroke is centred on the circle, so half of it is kept inside each edge: a stroke of 10
    // in 100 by 100 gives 90.
    g.diameter = (std::min(size.width() / 2, size.height() / 2) - strokeWidth / 2) * 2;
    double sum = 0;
    for (double v : values) sum += v;
    // A ring no wider than its stroke has no angle for the caps to cover.
    if (values.isEmpty() || !(sum > 0) || !(g.diameter > strokeWidth)) return g;
    const int n = int(values.size());
    // A cap reaches half a stroke past its arc, an angle of asin(stroke / diameter). Two caps
    // share a gap, and 1.2 leaves space between them: 10 on 90 gives about 0.267.
    g.gap = std::asin(strokeWidth / g.diameter) * 2 * 1.2;
    const double available = 2 * std::numbers::pi - n * g.gap;
    // -π/2 is the top when y points down; the half gap centres the first opening there.
    double start = g.gap / 2 - std::numbers::pi / 2;
    for (int i = 0; i < n; ++i) {
        const double sweep = values[i] / sum * available;
        if (!(sweep > 0)) continue;
        // The index is kept because skipped values make positions in the two lists differ.
        g.arcs.append({i, start, sweep});
        start += sweep + g.gap;
    }
    return g;
}

}  // namespace chart
