#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The empty-state pictures' placeholder colours, replaced literally and in this
// order: #E8DEF8 secondaryContainer, #6750A4 primary, #FDF7FF surface,
// #C4C7C5 outlineVariant.
QString recolorSvg(QString svg, const QColor &secondaryContainer, const QColor &primary, const QColor &surface,
                   const QColor &outlineVariant);

class SvgAssets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_DISABLE_COPY_MOVE(SvgAssets)

public:
    explicit SvgAssets(QObject *parent = nullptr) : QObject(parent) {}

    // The module asset at `path`, recoloured; empty when it cannot be read.
    Q_INVOKABLE static QString recolored(const QString &path, const QColor &secondaryContainer, const QColor &primary,
                                         const QColor &surface, const QColor &outlineVariant);
};
