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
};
