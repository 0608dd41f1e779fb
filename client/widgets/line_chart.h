#pragma once

#include "widgets/frame_ticker.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// A smoothed line over the caller's samples with a soft fill under it. A new
// list slides each point from its previous place over `duration` ms (0 swaps
// at once); the samples may have any range, they are scaled to the box.
class LineChart : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(LineChart)
    // Points as Qt.point(x, y) or {x, y}.
    Q_PROPERTY(QVariantList points READ pointsVariant WRITE setPointsVariant NOTIFY pointsChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(bool gradient READ gradient WRITE setGradient NOTIFY gradientChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)

public:
    explicit LineChart(QQuickItem *parent = nullptr);

    [[nodiscard]] QVariantList pointsVariant() const;
    void setPointsVariant(const QVariantList &points);
    [[nodiscard]] const QList<QPointF> &points() const { return _points; }
    void setPoints(const QList<QPointF> &points);
    [[nodiscard]] QColor color() const { return _color; }
    void setColor(const QColor &color);
    [[nodiscard]] int duration() const { return _duration; }
    void setDuration(int ms);
    [[nodiscard]] bool gradient() const { return _gradient; }
    void setGradient(bool on);
    [[nodiscard]] double progress() const { return _progress; }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void pointsChanged();
    void colorChanged();
    void durationChanged();
    void gradientChanged();
    void progressChanged();

private:
    void onFrame();

    QList<QPointF> _points;
    QList<QPointF> _previous;  // normalised
    QList<QPointF> _current;   // normalised
    QColor _color = Qt::black;
    int _duration = 0;
    bool _gradient = true;
    double _progress = 1;
    FrameTicker _ticker;
};
