/*
 * Draws a ring of slices and animates it from one data set to the next. setChartData keeps the old
 * and new slices and starts the ticker, whose frames turn elapsed time into _progress and ask for
 * a repaint. paint() and arcs() build their painter from the same two lists, progress and stroke
 * width, so the arcs reported to QML match the ones drawn.
 */
#include "widgets/donut_chart.h"

#include "widgets/chart_painters.h"
#include "widgets/theme.h"

#include <QPainter>
#include <QVariantMap>

#include <algorithm>

namespace {
constexpr double kStrokeWidth = 10;
}

DonutChart::DonutChart(QQuickItem *parent) : QQuickPaintedItem(parent), _ticker([this] { onFrame(); }) {
    setAntialiasing(true);
    // Passing this as the context ends the connection with the chart, so the theme cannot call
    // into a destroyed item.
    connect(&Theme::instance(), &Theme::textScaleChanged, this, [this] { update(); });
}

QVariantList DonutChart::dataVariant() const {
    QVariantList out;
    for (const auto &d : _data)
        out.append(QVariantMap{{QStringLiteral("value"), d.storedValue - 1}, {QStringLiteral("color"), d.color}});
    return out;
}

void DonutChart::setDataVariant(const QVariantList &data) {
    QList<chart::DonutChartData> list;
    list.reserve(data.size());
    for (const QVariant &v : data) {
        // An entry that lacks a key still makes a slice: the value falls back to 0 and the colour
        // to an invalid QColor.
        const QVariantMap m = v.toMap();
        list.append(chart::DonutChartData(m.value(QStringLiteral("value")).toDouble(),
                                          m.value(QStringLiteral("color")).value<QColor>()));
    }
    setChartData(list);
}

void DonutChart::setChartData(const QList<chart::DonutChartData> &data) {
    // Equal data returns here, so assigning the same slices again does not restart a running
    // animation.
    if (data == _data) return;
    if (!isComponentComplete()) {
        // The first data is drawn at rest, from itself.
        _oldData = data;
        _data = data;
    } else {
        // A change mid-animation starts again from the data that was the goal.
        _oldData = _data;
        _data = data;
        _progress = 0;
        _ticker.stop();
        // With a duration of 0 there is nothing to animate, and progress goes straight to 1, the
        // new data.
        if (_duration > 0) _ticker.start();
        else _progress = 1;
    }
    update();
    Q_EMIT slicesChanged();
    Q_EMIT progressChanged();
}

void DonutChart::setDuration(int ms) {
    if (ms == _duration) return;
    _duration = std::max(0, ms);
    Q_EMIT durationChanged();
}

double DonutChart::strokeWidth() const { return kStrokeWidth * Theme::instance().apFactor(); }

void DonutChart::onFrame() {
    // At a duration of 300, 150 ms gives 0.5. A late frame at 320 ms is clamped to 1, so the run
    // ends exactly on the new data before the ticker stops.
    _progress = std::clamp(double(_ticker.now()) / _duration, 0.0, 1.0);
    if (_progress >= 1) _ticker.stop();
    update();
    Q_EMIT progressChanged();
}

QVariantList DonutChart::arcs() {
    DonutChartPainter painter(_oldData, _data, _progress);
    QList<double> values;
    for (const auto &s : painter.interpolated()) values.append(s.storedValue);
    QVariantList out;
    for (const auto &arc : chart::donutGeometry(values, size(), strokeWidth()).arcs)
        out.append(QVariantMap{{QStringLiteral("slice"), arc.slice},
                               {QStringLiteral("start"), arc.start},
                               {QStringLiteral("sweep"), arc.sweep}});
    return out;
}

void DonutChart::paint(QPainter *painter) {
    DonutChartPainter(_oldData, _data, _progress).paint(*painter, size(), strokeWidth());
}

#include "moc_donut_chart.cpp"
