#pragma once

#include <QFont>
#include <QString>

// One style of the text theme: size and line height in logical pixels before
// the user's text scale, weight, tracking.
struct TextStyleSpec {
    double size = 14;
    double lineHeight = 20;
    int weight = 400;
    double letterSpacing = 0;

    [[nodiscard]] QFont font(double textScale) const;
};

// The type scale every component reads by name (labelSmall ... displayLarge).
// Unknown names give bodyMedium.
TextStyleSpec textStyleSpec(const QString &name);
