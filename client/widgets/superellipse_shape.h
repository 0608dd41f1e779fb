/*
 * Declares a QML item whose look lives entirely in member properties. They share one change
 * signal, so a single connection covers them all, and setting a property to the value it already
 * has emits nothing.
 */
#pragma once

#include "widgets/banded_picture.h"

#include <QColor>
#include <QtQml/qqmlregistration.h>

// A filled continuous-corner rectangle with an optional inside border. A
// negative per-corner radius follows `radius`.
class SuperellipseShape : public BandedPicture {
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(SuperellipseShape)
    Q_PROPERTY(double radius MEMBER _radius NOTIFY shapeChanged)
    Q_PROPERTY(double topLeftRadius MEMBER _topLeft NOTIFY shapeChanged)
    Q_PROPERTY(double topRightRadius MEMBER _topRight NOTIFY shapeChanged)
    Q_PROPERTY(double bottomRightRadius MEMBER _bottomRight NOTIFY shapeChanged)
    Q_PROPERTY(double bottomLeftRadius MEMBER _bottomLeft NOTIFY shapeChanged)
    Q_PROPERTY(QColor color MEMBER _color NOTIFY shapeChanged)
    Q_PROPERTY(QColor borderColor MEMBER _borderColor NOTIFY shapeChanged)
    Q_PROPERTY(double borderWidth MEMBER _borderWidth NOTIFY shapeChanged)

public:
    explicit SuperellipseShape(QQuickItem *parent = nullptr);

Q_SIGNALS:
    void shapeChanged();

protected:
    [[nodiscard]] QImage draw(QSize pixels, qreal scale) const override;

private:
    double _radius = 0;
    // Any negative value means "follow _radius", while 0 is a real radius: with radius 8 and
    // topLeftRadius 0, the top left is square and the other three corners get 8.
    double _topLeft = -1, _topRight = -1, _bottomRight = -1, _bottomLeft = -1;
    QColor _color = Qt::black;
    QColor _borderColor = Qt::transparent;
    // The border needs both a width above 0 and a colour that is not fully transparent.
    double _borderWidth = 0;
};
