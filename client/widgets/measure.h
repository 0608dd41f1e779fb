#pragma once

#include <QFont>
#include <QHash>
#include <QObject>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

// Text sizes for one theme and text scale. Line heights are laid out once and
// then served from the cache; a new theme or scale makes a new Measure.
class Measure : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the theme")
    Q_DISABLE_COPY_MOVE(Measure)
    Q_PROPERTY(double textScaleFactor READ textScaleFactor CONSTANT)
    Q_PROPERTY(double labelSmallHeight READ labelSmallHeight CONSTANT)
    Q_PROPERTY(double bodySmallHeight READ bodySmallHeight CONSTANT)
    Q_PROPERTY(double bodyMediumHeight READ bodyMediumHeight CONSTANT)
    Q_PROPERTY(double titleSmallHeight READ titleSmallHeight CONSTANT)
    Q_PROPERTY(double titleMediumHeight READ titleMediumHeight CONSTANT)

public:
    Measure(double textScaleFactor, QObject *parent = nullptr);

    [[nodiscard]] double textScaleFactor() const { return _textScaleFactor; }

    // The laid-out size of `text` in the named style at this scale, without a
    // width limit; maxLines <= 0 means unlimited.
    [[nodiscard]] QSizeF computeTextSize(const QString &text, const QString &style, int maxLines = 0) const;
    // The same for a font the caller already scaled.
    [[nodiscard]] static QSizeF layoutSize(const QString &text, const QFont &font, double lineHeight, int maxLines);

    [[nodiscard]] double labelSmallHeight() const;
    [[nodiscard]] double bodySmallHeight() const;
    [[nodiscard]] double bodyMediumHeight() const;
    [[nodiscard]] double titleSmallHeight() const;
    [[nodiscard]] double titleMediumHeight() const;

    // How many text layouts this Measure ran (the cache keeps it at one per key).
    [[nodiscard]] int layoutCount() const { return _layoutCount; }

private:
    double cachedHeight(const QString &key, const QString &style) const;

    double _textScaleFactor;
    mutable QHash<QString, double> _heights;
    mutable int _layoutCount = 0;
};
