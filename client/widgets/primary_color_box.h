#pragma once

#include "widgets/color_scheme_object.h"

#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// Re-themes a preview with the scheme one primary colour would give: the
// brightness and variant follow the application's theme, only the seed
// changes. Components inside read `scheme` instead of the theme's.
class PrimaryColorBox : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(PrimaryColorBox)
    // A colour, or undefined/null for none.
    Q_PROPERTY(QVariant primaryColor READ primaryColor WRITE setPrimaryColor NOTIFY primaryColorChanged)
    // True: without a colour, preview the accent colour, never the configured one.
    Q_PROPERTY(bool ignoreConfig READ ignoreConfig WRITE setIgnoreConfig NOTIFY ignoreConfigChanged)
    Q_PROPERTY(ColorSchemeObject *scheme READ scheme CONSTANT)

public:
    explicit PrimaryColorBox(QQuickItem *parent = nullptr);

    [[nodiscard]] QVariant primaryColor() const { return _primaryColor; }
    void setPrimaryColor(const QVariant &color);
    [[nodiscard]] bool ignoreConfig() const { return _ignoreConfig; }
    void setIgnoreConfig(bool ignore);
    [[nodiscard]] ColorSchemeObject *scheme() { return &_scheme; }

    // The seed for a given colour (invalid for none).
    [[nodiscard]] static pelko::color::Argb seedFor(const QColor &given, bool ignoreConfig);

Q_SIGNALS:
    void primaryColorChanged();
    void ignoreConfigChanged();

private:
    void regenerate();

    QVariant _primaryColor;
    bool _ignoreConfig = true;
    ColorSchemeObject _scheme;
};
