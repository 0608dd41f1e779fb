/*
 * Paints the outline from starPath across the whole item in one colour, and schedules a repaint
 * whenever shapeChanged fires.
 */
#include "widgets/star_shape.h"

#include "widgets/star_path.h"

#include <QPainter>

StarShape::StarShape(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // The properties are plain members without setters, so this connection is what turns a change
    // into a repaint.
    connect(this, &StarShape::shapeChanged, this, [this] { update(); });
}

void StarShape::paint(QPainter *painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(starPath({_points, _innerRadiusRatio, _pointRounding, _valleyRounding, _rotation, _squash},
                               QRectF(0, 0, width(), height())),
                      _color);
}

#include "moc_star_shape.cpp"
