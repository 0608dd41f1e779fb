/*
 * Draws a line that slides from its previous shape to a new one. Setting points keeps the last
 * normalised list as the start, normalises the new one as the target and restarts the ticker. Each
 * frame turns the ticker's reading into a progress from 0 to 1 and asks for a repaint, which hands
 * both lists and the progress to the painter.
 */
#include "widgets/line_chart.h"

#include "widgets/chart_geometry.h"
#include "widgets/chart_painters.h"

#include <QPainter>
#include <QVariantMap>

#include <algorithm>

namespace {
QPointF toPoint(const QVariant &v) {
    // A map is kept out of this branch so that it is read by key below, where a missing key counts
    // as 0: {x: 3} becomes (3, 0).
    if (v.canConvert<QPointF>() && v.metaType() != QMetaType::fromType<QVariantMap>()) return v.toPointF();
    const QVariantMap m = v.toMap();
    return QPointF(m.value(QStringLiteral("x")).toDouble(), m.value(QStringLiteral("y")).toDouble());
}
}  // namespace

LineChart::LineChart(QQuickItem *parent) : QQuickPaintedItem(parent), _ticker([this] { onFrame(); }) {
    setAntialiasing(true);
}

QVariantList LineChart::pointsVariant() const {
    QVariantList out;
    out.reserve(_points.size());
    for (const QPointF &p : _points) out.append(p);
    return out;
}

void LineChart::setPointsVariant(const QVariantList &points) {
    QList<QPointF> list;
    list.reserve(points.size());
    for (const QVariant &v : points) list.append(toPoint(v));
    setPoints(list);
}

void LineChart::setPoints(const QList<QPointF> &points) {
    if (points == _points) return;
    _points = points;
    if (!isComponentComplete()) {
        // The first points are drawn in place.
        _previous = _current = chart::renderPoints(points);
        Q_EMIT pointsChanged();
        return;
    }
    // The slide starts from the last target, even if the slide towards it had not finished.
    _previous = _current;
    _current = chart::renderPoints(points);
    _progress = 0;
    _ticker.stop();
    if (_duration > 0) _ticker.start();
    else _progress = 1;
    update();
    Q_EMIT pointsChanged();
    Q_EMIT progressChanged();
}

void LineChart::setColor(const QColor &color) {
    if (color == _color) return;
    _color = color;
    update();
    Q_EMIT colorChanged();
}

void LineChart::setDuration(int ms) {
    if (ms == _duration) return;
    _duration = std::max(0, ms);
    Q_EMIT durationChanged();
}

void LineChart::setGradient(bool on) {
    if (on == _gradient) return;
    _gradient = on;
    update();
    Q_EMIT gradientChanged();
}

void LineChart::onFrame() {
    // With a duration of 200, a reading of 50 gives 0.25, and 230 is clamped to 1, which ends the
    // slide.
    _progress = std::clamp(double(_ticker.now()) / _duration, 0.0, 1.0);
    if (_progress >= 1) _ticker.stop();
    update();
    Q_EMIT progressChanged();
}

void LineChart::paint(QPainter *painter) {
    LineChartPainter(_previous, _current, _progress, _color, _gradient).paint(*painter, size());
}

#include "moc_line_chart.cpp"
