/*
 * Sizes text by laying it out without wrapping and charging a fixed line height per line, so the
 * height comes from the text style and not from font metrics. The style-based call scales font and
 * line height by the same factor and hands them to the static layout. The named heights go through
 * a cache that is never emptied, which holds because the scale is fixed at construction.
 */
#include "widgets/measure.h"

#include "widgets/text_theme.h"

#include <QTextLayout>

#include <cmath>

Measure::Measure(double textScaleFactor, QObject *parent) : QObject(parent), _textScaleFactor(textScaleFactor) {}

QSizeF Measure::layoutSize(const QString &text, const QFont &font, double lineHeight, int maxLines) {
    // Hard breaks end a line; QTextLayout only knows the Unicode separator.
    QString laidOut = text;
    laidOut.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double width = 0;
    int lines = 0;
    // Without a width limit only hard line breaks start a new line.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // With wrapping off this width only has to exceed any real line; the result uses the
        // natural width instead.
        line.setLineWidth(1e9);
        width = std::max(width, line.naturalTextWidth());
        ++lines;
        if (maxLines > 0 && lines >= maxLines) break;
    }
    layout.endLayout();
    // Empty text still takes one line. "a\nb\nc" with maxLines 2 and line height 20 gives height
    // 40 and the wider of the first two lines.
    return {std::ceil(width), std::max(1, lines) * lineHeight};
}

QSizeF Measure::computeTextSize(const QString &text, const QString &style, int maxLines) const {
    ++_layoutCount;
    const TextStyleSpec spec = textStyleSpec(style);
    return layoutSize(text, spec.font(_textScaleFactor), spec.lineHeight * _textScaleFactor, maxLines);
}

double Measure::cachedHeight(const QString &key, const QString &style) const {
    if (auto it = _heights.constFind(key); it != _heights.cend()) return *it;
    // Any single-line text would do, as the height is one scaled line: 16 at scale 1.5 gives 24.
    const double h = computeTextSize(QStringLiteral("X"), style).height();
    _heights.insert(key, h);
    return h;
}

double Measure::labelSmallHeight() const {
    return cachedHeight(QStringLiteral("labelSmallHeight"), QStringLiteral("labelSmall"));
}
double Measure::bodySmallHeight() const {
    return cachedHeight(QStringLiteral("bodySmallHeight"), QStringLiteral("bodySmall"));
}
double Measure::bodyMediumHeight() const {
    return cachedHeight(QStringLiteral("bodyMediumHeight"), QStringLiteral("bodyMedium"));
}
double Measure::titleSmallHeight() const {
    return cachedHeight(QStringLiteral("titleSmallHeight"), QStringLiteral("titleSmall"));
}
double Measure::titleMediumHeight() const {
    return cachedHeight(QStringLiteral("titleMediumHeight"), QStringLiteral("titleMedium"));
}

#include "moc_measure.cpp"
