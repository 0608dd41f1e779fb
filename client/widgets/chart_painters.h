#pragma once

#include "widgets/chart_geometry.h"

#include <QColor>
#include <QLinearGradient>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <optional>

class QPainter;

// One frame of the line chart. The gradient is made once per size and colour,
// so painting the same frame twice does not rebuild it.
class LineChartPainter {
public:
    LineChartPainter(QList<QPointF> previous, QList<QPointF> current, double progress, QColor color, bool fill);

    void paint(QPainter &painter, QSizeF size);

private:
    const QLinearGradient &shader(QSizeF size);

    QList<QPointF> _previous;
    QList<QPointF> _current;
    double _progress;
    QColor _color;
    bool _fill;
    std::optional<QLinearGradient> _shader;
    QSizeF _shaderSize;
    QColor _shaderColor;
};

// One frame of the donut chart; the interpolated slices are computed once per
// progress value.
class DonutChartPainter {
public:
    DonutChartPainter(QList<chart::DonutChartData> oldData, QList<chart::DonutChartData> newData, double progress);

    void paint(QPainter &painter, QSizeF size, double strokeWidth);
    [[nodiscard]] const QList<chart::DonutChartData> &interpolated();

private:
    QList<chart::DonutChartData> _oldData;
    QList<chart::DonutChartData> _newData;
    double _progress;
    std::optional<QList<chart::DonutChartData>> _interpolated;
    double _interpolatedFor = -1;
};
