#pragma once

#include "common/color/color_scheme.h"
#include "widgets/color_scheme_object.h"
#include "widgets/status_colors.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <memory>

class CommonTheme;
class Measure;
class QQmlEngine;
class QJSEngine;

// The themed root every component reads: the colour scheme, the text styles at
// the user's scale and the per-theme caches. Any change of seed, variant,
// brightness, pure black or scale makes a new Measure and CommonTheme, so no
// cached size or tint outlives the theme it was computed for.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_DISABLE_COPY_MOVE(Theme)
    Q_PROPERTY(ColorSchemeObject *scheme READ scheme CONSTANT)
    Q_PROPERTY(StatusColors *status READ status CONSTANT)
    Q_PROPERTY(double textScaleFactor READ textScaleFactor NOTIFY textScaleChanged)
    Q_PROPERTY(double apFactor READ apFactor NOTIFY textScaleChanged)
    Q_PROPERTY(double mApFactor READ mApFactor NOTIFY textScaleChanged)
    Q_PROPERTY(QColor seedColor READ seedQColor NOTIFY rebuilt)
    Q_PROPERTY(Measure *measure READ measure NOTIFY rebuilt)
    Q_PROPERTY(CommonTheme *common READ common NOTIFY rebuilt)
    Q_PROPERTY(QFont labelSmall READ labelSmall NOTIFY textScaleChanged)
    Q_PROPERTY(QFont labelMedium READ labelMedium NOTIFY textScaleChanged)
    Q_PROPERTY(QFont labelLarge READ labelLarge NOTIFY textScaleChanged)
    Q_PROPERTY(QFont bodySmall READ bodySmall NOTIFY textScaleChanged)
    Q_PROPERTY(QFont bodyMedium READ bodyMedium NOTIFY textScaleChanged)
    Q_PROPERTY(QFont bodyLarge READ bodyLarge NOTIFY textScaleChanged)
    Q_PROPERTY(QFont titleSmall READ titleSmall NOTIFY textScaleChanged)
    Q_PROPERTY(QFont titleMedium READ titleMedium NOTIFY textScaleChanged)
    Q_PROPERTY(QFont titleLarge READ titleLarge NOTIFY textScaleChanged)
    Q_PROPERTY(QFont headlineSmall READ headlineSmall NOTIFY textScaleChanged)
    Q_PROPERTY(QFont headlineLarge READ headlineLarge NOTIFY textScaleChanged)

public:
    // Not default-constructible: QML must take the one instance through create().
    explicit Theme(QObject *parent);
    ~Theme() override;

    // The application's one theme.
    static Theme &instance();
    static Theme *create(QQmlEngine *, QJSEngine *);

    [[nodiscard]] ColorSchemeObject *scheme() { return &_scheme; }
    [[nodiscard]] StatusColors *status() { return &_status; }
    [[nodiscard]] double textScaleFactor() const { return _textScale; }
    [[nodiscard]] double apFactor() const { return (_textScale - 1) * 0.5 + 1; }
    [[nodiscard]] double mApFactor() const { return std::min(1.0, apFactor()); }
    [[nodiscard]] Measure *measure() const { return _measure; }
    [[nodiscard]] CommonTheme *common() const { return _common; }
    [[nodiscard]] QFont labelSmall() const { return styleFont(QStringLiteral("labelSmall")); }
    [[nodiscard]] QFont labelMedium() const { return styleFont(QStringLiteral("labelMedium")); }
    [[nodiscard]] QFont labelLarge() const { return styleFont(QStringLiteral("labelLarge")); }
    [[nodiscard]] QFont bodySmall() const { return styleFont(QStringLiteral("bodySmall")); }
    [[nodiscard]] QFont bodyMedium() const { return styleFont(QStringLiteral("bodyMedium")); }
    [[nodiscard]] QFont bodyLarge() const { return styleFont(QStringLiteral("bodyLarge")); }
    [[nodiscard]] QFont titleSmall() const { return styleFont(QStringLiteral("titleSmall")); }
    [[nodiscard]] QFont titleMedium() const { return styleFont(QStringLiteral("titleMedium")); }
    [[nodiscard]] QFont titleLarge() const { return styleFont(QStringLiteral("titleLarge")); }
    [[nodiscard]] QFont headlineSmall() const { return styleFont(QStringLiteral("headlineSmall")); }
    [[nodiscard]] QFont headlineLarge() const { return styleFont(QStringLiteral("headlineLarge")); }
    [[nodiscard]] QFont styleFont(const QString &style) const;

    // What the current scheme was generated from.
    [[nodiscard]] pelko::color::Argb seedColor() const { return _seed; }
    [[nodiscard]] QColor seedQColor() const { return QColor::fromRgba(_seed); }
    [[nodiscard]] int variant() const { return _variant; }
    [[nodiscard]] bool isDark() const { return _dark; }
    // The seed a preview uses when it is given no colour and ignores the
    // configured one: the platform has no dynamic palette here, so the
    // application's accent colour.
    [[nodiscard]] static pelko::color::Argb accentColor();

    Q_INVOKABLE void setSeedColor(const QColor &seed);
    Q_INVOKABLE void setVariant(int variant);
    Q_INVOKABLE void setDark(bool dark);
    Q_INVOKABLE void setPureBlack(bool pureBlack);
    // Clamped to 0.8..1.4.
    Q_INVOKABLE void setTextScale(double factor);
    // Everything the theme is built from, in one rebuild.
    void setAll(pelko::color::Argb seed, int variant, bool dark, bool pureBlack, double textScale);

Q_SIGNALS:
    void textScaleChanged();
    void rebuilt();

private:
    void rebuild();

    ColorSchemeObject _scheme;
    StatusColors _status;
    pelko::color::Argb _seed;
    int _variant;
    bool _dark = false;
    bool _pureBlack = false;
    double _textScale = 1.0;
    // Owned as children; the previous pair is deleted later, so bindings that
    // still hold it during the change never see a dangling object.
    Measure *_measure = nullptr;
    CommonTheme *_common = nullptr;
};
