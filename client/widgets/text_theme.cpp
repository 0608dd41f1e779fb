/*
 * Looks up a text style by name and turns it into a font at the user's text scale.
 */
#include "widgets/text_theme.h"

#include <QHash>

QFont TextStyleSpec::font(double textScale) const {
    QFont f;
    // Pixel sizes are whole and must be above 0: size 11 at scale 1.4 is 15.4 and becomes 15.
    f.setPixelSize(qMax(1, qRound(size * textScale)));
    f.setWeight(QFont::Weight(weight));
    // The spacing is in pixels and does not follow the text scale.
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

TextStyleSpec textStyleSpec(const QString &name) {
    // Each row gives size, line height, weight and letter spacing, in the field order of
    // TextStyleSpec.
    static const QHash<QString, TextStyleSpec> styles{
        {QStringLiteral("displayLarge"), {57, 64, 400, -0.25}}, {QStringLiteral("displayMedium"), {45, 52, 400, 0}},
        {QStringLiteral("displaySmall"), {36, 44, 400, 0}},     {QStringLiteral("headlineLarge"), {32, 40, 400, 0}},
        {QStringLiteral("headlineMedium"), {28, 36, 400, 0}},   {QStringLiteral("headlineSmall"), {24, 32, 400, 0}},
        {QStringLiteral("titleLarge"), {22, 28, 400, 0}},       {QStringLiteral("titleMedium"), {16, 24, 500, 0.15}},
        {QStringLiteral("titleSmall"), {14, 20, 500, 0.1}},     {QStringLiteral("labelLarge"), {14, 20, 500, 0.1}},
        {QStringLiteral("labelMedium"), {12, 16, 500, 0.5}},    {QStringLiteral("labelSmall"), {11, 16, 500, 0.5}},
        {QStringLiteral("bodyLarge"), {16, 24, 400, 0.5}},      {QStringLiteral("bodyMedium"), {14, 20, 400, 0.25}},
        {QStringLiteral("bodySmall"), {12, 16, 400, 0.4}},
    };
    return styles.value(name, styles.value(QStringLiteral("bodyMedium")));
}
