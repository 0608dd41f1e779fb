#pragma once

#include <QObject>
#include <QPointF>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The sums of sheets, popups and scrolling, for QML. Pure functions of their
// arguments, so bindings that call them follow their inputs.
class OverlayMathQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(OverlayMath)
    QML_SINGLETON
    Q_DISABLE_COPY_MOVE(OverlayMathQml)

public:
    explicit OverlayMathQml(QObject *parent = nullptr) : QObject(parent) {}

    // Value of a cubic curve given as [x1, y1, x2, y2, …] (the Curves arrays) at t.
    Q_INVOKABLE static double curve(const QVariantList &controlPoints, double t);
    // The same curve played backwards: 1 − c(1 − t).
    Q_INVOKABLE static double flippedCurve(const QVariantList &controlPoints, double t);
    Q_INVOKABLE static QPointF popupPosition(double anchorX, double anchorY, double popupWidth, double popupHeight,
                                             double areaWidth, double areaHeight);
    // {kind: "none" | "settle" | "fling", target}
    Q_INVOKABLE static QVariantMap planFling(double position, double min, double max, double velocity,
                                             double minVelocity);
    Q_INVOKABLE static bool showsScrollbar(bool vertical, const QString &os);
};
