#pragma once

#include "widgets/chart_geometry.h"
#include "widgets/frame_ticker.h"

#include <QList>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// A ring of round-capped arcs, one per slice, with a small gap between
// slices. New values move there on a log scale over `duration` ms; a change in
// the number of slices shows the new ones at once.
class DonutChart : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(DonutChart)
    // Slices as {value, color}.
    Q_PROPERTY(QVariantList slices READ dataVariant WRITE setDataVariant NOTIFY slicesChanged)
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)

public:
    explicit DonutChart(QQuickItem *parent = nullptr);

    [[nodiscard]] QVariantList dataVariant() const;
    void setDataVariant(const QVariantList &data);
    [[nodiscard]] const QList<chart::DonutChartData> &chartData() const { return _data; }
    void setChartData(const QList<chart::DonutChartData> &data);
    [[nodiscard]] int duration() const { return _duration; }
    void setDuration(int ms);
    [[nodiscard]] double progress() const { return _progress; }

    // The arcs of the frame on screen (radians, clockwise from three o'clock),
    // each as {slice, start, sweep}.
    Q_INVOKABLE [[nodiscard]] QVariantList arcs();

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void slicesChanged();
    void durationChanged();
    void progressChanged();

private:
    void onFrame();
    [[nodiscard]] double strokeWidth() const;

    QList<chart::DonutChartData> _data;
    QList<chart::DonutChartData> _oldData;
    int _duration = 300;
    double _progress = 0;
    FrameTicker _ticker;
};
