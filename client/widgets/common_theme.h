/*
 * Offers QML a text scale and two container tints that stay fixed for the life of the object. The
 * scheme and the scale are taken in the constructor and have no setter, which is what lets the
 * properties be CONSTANT; another scheme or scale needs a new object.
 */
#pragma once

#include "common/color/color_scheme.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// Container tints derived from one scheme, computed once each, and the text
// scale the sizes of that theme follow.
class CommonTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the theme")
    Q_DISABLE_COPY_MOVE(CommonTheme)
    Q_PROPERTY(double textScaleFactor READ textScaleFactor CONSTANT)
    Q_PROPERTY(QColor darken2SecondaryContainer READ darken2SecondaryContainer CONSTANT)
    Q_PROPERTY(QColor darken3PrimaryContainer READ darken3PrimaryContainer CONSTANT)

public:
    CommonTheme(const pelko::color::ColorScheme &scheme, double textScaleFactor, QObject *parent = nullptr);

    [[nodiscard]] double textScaleFactor() const { return _textScaleFactor; }
    [[nodiscard]] QColor darken2SecondaryContainer() const;
    [[nodiscard]] QColor darken3PrimaryContainer() const;

private:
    pelko::color::ColorScheme _scheme;
    double _textScaleFactor;
    // Mutable because the const getters fill it. Entries are not dropped, which is right only
    // while _scheme stays as constructed.
    mutable QHash<QString, pelko::color::Argb> _colors;
};
