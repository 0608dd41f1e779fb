/*
 * A QML item whose properties write straight into private members and share one change signal,
 * which leads to a repaint that rebuilds the star from the current values.
 */
#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A filled rounded star that fills the item.
class StarShape : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(StarShape)
    Q_PROPERTY(double points MEMBER _points NOTIFY shapeChanged)
    Q_PROPERTY(double innerRadiusRatio MEMBER _innerRadiusRatio NOTIFY shapeChanged)
    Q_PROPERTY(double pointRounding MEMBER _pointRounding NOTIFY shapeChanged)
    Q_PROPERTY(double valleyRounding MEMBER _valleyRounding NOTIFY shapeChanged)
    Q_PROPERTY(double starRotation MEMBER _rotation NOTIFY shapeChanged)
    Q_PROPERTY(double squash MEMBER _squash NOTIFY shapeChanged)
    Q_PROPERTY(QColor color MEMBER _color NOTIFY shapeChanged)

public:
    explicit StarShape(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

Q_SIGNALS:
    // Shared by shape and colour alike, so a binding on one property also re-evaluates when
    // another changes.
    void shapeChanged();

private:
    // Rotation is in degrees, and at 0 the first point faces up.
    double _points = 5, _innerRadiusRatio = 0.5, _pointRounding = 0, _valleyRounding = 0, _rotation = 0, _squash = 0;
    QColor _color = Qt::black;
};
