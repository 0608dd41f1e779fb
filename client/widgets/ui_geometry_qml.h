#pragma once

#include <QObject>
#include <QSizeF>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// Layout sums of the components, for QML. Pure functions of their arguments.
class UiGeometryQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(UiGeometry)
    QML_SINGLETON
    Q_DISABLE_COPY_MOVE(UiGeometryQml)

public:
    explicit UiGeometryQml(QObject *parent = nullptr) : QObject(parent) {}

    // {width, maxHeight} of the dialog content box for a view size.
    Q_INVOKABLE static QVariantMap dialogContentBox(double viewWidth, double viewHeight);
    // Whether a screen's pixel ratio is fractional (125 %, 140 %), where the
    // software renderer draws round shapes in pieces that may part.
    Q_INVOKABLE static bool fractionalRatio(double devicePixelRatio);
    // A Rectangle's corner radius: as given, and half a unit less on a screen
    // of a fractional pixel ratio, where the software renderer drew the corner
    // pieces of a whole radius apart with a 1 px seam.
    Q_INVOKABLE static double cornerRadius(double radius, double devicePixelRatio);
    // The corner radius of a pill or a circle `side` across.
    Q_INVOKABLE static double pillRadius(double side, double devicePixelRatio) {
        return cornerRadius(side / 2, devicePixelRatio);
    }
};
