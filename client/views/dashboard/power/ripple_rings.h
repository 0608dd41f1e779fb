#pragma once

// The power button's two ripple rings as one painted item: each ring a circle
// line of its own diameter and opacity, centred in the item. The rings change
// size on every step of the ambient motion. Drawn as rounded rectangles, the
// software renderer filled two discs into a new picture for each ring on
// each step, and a stroke through QPainter hands the rasterising of every
// large path to worker threads: the thread hand-offs alone cost more than the
// pixels. Here each ring is worked out pixel by pixel over its own line,
// with the edges smoothed by their distance to the circle.

#include "widgets/banded_picture.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

// Adds a ring to a premultiplied picture (drawn over what is there): the
// line lies inside `diameter`, `lineWidth` wide, in `color` (its alpha
// included) times `opacity`.
void addRippleRing(QImage &picture, QPointF centre, double diameter, double lineWidth, QColor color, double opacity);

class RippleRings : public BandedPicture {
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(RippleRings)
    Q_PROPERTY(QColor color MEMBER _color NOTIFY lookChanged)
    Q_PROPERTY(double lineWidth MEMBER _lineWidth NOTIFY lookChanged)
    Q_PROPERTY(double firstDiameter MEMBER _firstDiameter NOTIFY lookChanged)
    Q_PROPERTY(double firstOpacity MEMBER _firstOpacity NOTIFY lookChanged)
    Q_PROPERTY(double secondDiameter MEMBER _secondDiameter NOTIFY lookChanged)
    Q_PROPERTY(double secondOpacity MEMBER _secondOpacity NOTIFY lookChanged)

public:
    explicit RippleRings(QQuickItem *parent = nullptr);

Q_SIGNALS:
    void lookChanged();

protected:
    [[nodiscard]] QImage draw(QSize pixels, qreal scale) const override;

private:
    QColor _color;
    double _lineWidth = 1;
    double _firstDiameter = 0;
    double _firstOpacity = 0;
    double _secondDiameter = 0;
    double _secondOpacity = 0;
};
