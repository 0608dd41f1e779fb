/*
 * Derives darkened container colours from the scheme on first read and answers later reads from a
 * hash that the getters share.
 */
#include "widgets/common_theme.h"

#include "common/color/color_ext.h"

using namespace pelko::color;

CommonTheme::CommonTheme(const ColorScheme &scheme, double textScaleFactor, QObject *parent)
    : QObject(parent), _scheme(scheme), _textScaleFactor(textScaleFactor) {}

QColor CommonTheme::darken2SecondaryContainer() const {
    const QString key = QStringLiteral("darken2SecondaryContainer");
    // The hash holds the packed colour, so a hit only rebuilds the QColor. Each getter needs its
    // own key, or one tint would be returned for the other.
    if (!_colors.contains(key)) _colors.insert(key, blendDarken(_scheme.secondaryContainer, _scheme.isDark(), 0.2));
    return QColor::fromRgba(_colors.value(key));
}

QColor CommonTheme::darken3PrimaryContainer() const {
    const QString key = QStringLiteral("darken3PrimaryContainer");
    if (!_colors.contains(key)) _colors.insert(key, blendDarken(_scheme.primaryContainer, _scheme.isDark(), 0.3));
    return QColor::fromRgba(_colors.value(key));
}

#include "moc_common_theme.cpp"
