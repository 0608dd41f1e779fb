// One paint of each chart with 300 points, as a frame of the dashboard would
// draw it: a frame at 60 Hz leaves 16.7 ms for everything.
#include "widgets/chart_geometry.h"
#include "widgets/chart_painters.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

QList<QPointF> samples(int n, double phase) {
    QList<QPointF> points;
    points.reserve(n);
    for (int i = 0; i < n; ++i) points.append(QPointF(i, 1e6 * (1.2 + std::sin(i / 9.0 + phase)) + (i % 5) * 1e4));
    return points;
}

void BM_LineChartPaint(benchmark::State &state) {
    const QSizeF size(340, 120);
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    const QList<QPointF> previous = chart::renderPoints(samples(300, 0));
    const QList<QPointF> current = chart::renderPoints(samples(300, 0.5));
    double progress = 0;
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // A fresh painter each frame, as the chart makes one per tick.
        LineChartPainter(previous, current, progress, QColor(0xff3f51b5), true).paint(painter, size);
        progress = progress >= 1 ? 0 : progress + 1.0 / 60;
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_LineChartPaint)->Unit(benchmark::kMicrosecond);

void BM_DonutChartPaint(benchmark::State &state) {
    const auto slices = int(state.range(0));
    // Large enough that 300 slices still leave room between their caps.
    const QSizeF size = slices > 2 ? QSizeF(1600, 1600) : QSizeF(160, 160);
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    QList<chart::DonutChartData> oldData, newData;
    for (int i = 0; i < slices; ++i) {
        oldData.append(chart::DonutChartData(i * 10.0, QColor::fromHsv(i % 360, 160, 200)));
        newData.append(chart::DonutChartData(1000.0 + i * 37.0, QColor::fromHsv(i % 360, 160, 200)));
    }
    double progress = 0;
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        DonutChartPainter(oldData, newData, progress).paint(painter, size, 10);
        progress = progress >= 1 ? 0 : progress + 1.0 / 60;
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DonutChartPaint)->Arg(2)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace
