/*
 * Paints one frame of a line chart or a donut chart, leaving the arithmetic to the chart
 * functions. The line painter blends its two point lists into one path, used for both the optional
 * gradient fill and the stroke. The donut painter blends its slices, has their stored values laid
 * out as arcs, and strokes each arc in its slice's colour. Each painter keeps one derived result
 * between paints: the gradient, or the blended slices.
 */
#include "widgets/chart_painters.h"

#include "common/color/color_ext.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <numbers>

namespace {
constexpr double kLineWidth = 2;

// fromRgba keeps the alpha byte; the QColor(QRgb) constructor would ignore it and make every
// gradient stop opaque.
QColor withArgb(pelko::color::Argb argb) { return QColor::fromRgba(QRgb(argb)); }
pelko::color::Argb argbOf(const QColor &c) { return pelko::color::Argb(c.rgba()); }
double degrees(double radians) { return radians * 180 / std::numbers::pi; }
}  // namespace

LineChartPainter::LineChartPainter(QList<QPointF> previous, QList<QPointF> current, double progress, QColor color,
                                   bool fill)
    : _previous(std::move(previous)), _current(std::move(current)), _progress(progress), _color(color), _fill(fill) {}

const QLinearGradient &LineChartPainter::shader(QSizeF size) {
    if (!_shader || _shaderSize != size || _shaderColor != _color) {
        // Ends 4 below the box, level with the base of chart::fillPath, so the last stop falls on
        // the fill's lower edge.
        QLinearGradient gradient(QPointF(0, 0), QPointF(0, size.height() + 4));
        gradient.setColorAt(0, withArgb(pelko::color::opacity38(argbOf(_color))));
        gradient.setColorAt(1, withArgb(pelko::color::opacity10(argbOf(_color))));
        _shader = gradient;
        _shaderSize = size;
        _shaderColor = _color;
    }
    return *_shader;
}

void LineChartPainter::paint(QPainter &painter, QSizeF size) {
    if (_current.isEmpty()) return;
    const QPainterPath line = chart::linePath(chart::interpolatePoints(_previous, _current, _progress), size);
    painter.setRenderHint(QPainter::Antialiasing);
    // Filled first, so that the line lies over the fill's upper edge at its full width.
    if (_fill) painter.fillPath(chart::fillPath(line, size), QBrush(shader(size)));
    QPen pen(_color, kLineWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(line, pen);
}

DonutChartPainter::DonutChartPainter(QList<chart::DonutChartData> oldData, QList<chart::DonutChartData> newData,
                                     double progress)
    : _oldData(std::move(oldData)), _newData(std::move(newData)), _progress(progress) {}

const QList<chart::DonutChartData> &DonutChartPainter::interpolated() {
    // The empty optional forces the first computation whatever the progress is, even if it equals
    // the initial -1.
    if (!_interpolated || _interpolatedFor != _progress) {
        _interpolated = chart::interpolateDonut(_oldData, _newData, _progress);
        _interpolatedFor = _progress;
    }
    return *_interpolated;
}

void DonutChartPainter::paint(QPainter &painter, QSizeF size, double strokeWidth) {
    const QList<chart::DonutChartData> &slices = interpolated();
    QList<double> values;
    values.reserve(slices.size());
    // Kept in slice order, because arc.slice is used below to find the colour again.
    for (const auto &s : slices) values.append(s.storedValue);
    const chart::DonutGeometry g = chart::donutGeometry(values, size, strokeWidth);
    if (g.arcs.isEmpty()) return;
    painter.setRenderHint(QPainter::Antialiasing);
    const double r = g.diameter / 2;
    const QRectF circle(g.center.x() - r, g.center.y() - r, g.diameter, g.diameter);
    for (const chart::DonutArc &arc : g.arcs) {
        // QPainterPath counts angles anticlockwise; ours run clockwise.
        QPainterPath path;
        // Without this move, arcTo would draw a straight line from the path's origin to the arc. A
        // start of 0 with a sweep of pi/2 becomes 0 and -90 degrees, from three o'clock down to
        // six.
        path.arcMoveTo(circle, -degrees(arc.start));
        path.arcTo(circle, -degrees(arc.start), -degrees(arc.sweep));
        QPen pen(slices[arc.slice].color, strokeWidth);
        pen.setCapStyle(Qt::RoundCap);
        painter.strokePath(path, pen);
    }
}
