#pragma once

// The theme page's state over the theme settings: every change is written at
// once into the theme cell, which redraws the application. The delete mode of
// the colour grid is the page's own.

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AppLocalizations;
class StateContainer;

class ThemeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings services")
    Q_DISABLE_COPY_MOVE(ThemeModel)
    // 0 system, 1 light, 2 dark.
    Q_PROPERTY(int themeMode READ themeMode NOTIFY themeChanged)
    // The primary colour (ARGB number), or undefined for the system's.
    Q_PROPERTY(QVariant primaryColor READ primaryColor NOTIFY themeChanged)
    // The grid's entries: undefined (the system colour), then each colour.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY themeChanged)
    Q_PROPERTY(int variant READ variant NOTIFY themeChanged)
    Q_PROPERTY(QString variantText READ variantText NOTIFY themeChanged)
    Q_PROPERTY(QStringList variantTexts READ variantTexts NOTIFY themeChanged)
    Q_PROPERTY(bool showReset READ showReset NOTIFY themeChanged)
    Q_PROPERTY(bool pureBlack READ pureBlack NOTIFY themeChanged)
    Q_PROPERTY(bool textScaleEnabled READ textScaleEnabled NOTIFY themeChanged)
    Q_PROPERTY(double textScale READ textScale NOTIFY themeChanged)
    Q_PROPERTY(QString textScaleText READ textScaleText NOTIFY themeChanged)

public:
    explicit ThemeModel(StateContainer &container, QObject *parent = nullptr);
    ~ThemeModel() override;

    [[nodiscard]] int themeMode() const;
    [[nodiscard]] QVariant primaryColor() const;
    [[nodiscard]] QVariantList entries() const;
    [[nodiscard]] int variant() const;
    [[nodiscard]] QString variantText() const;
    [[nodiscard]] static QStringList variantTexts();
    [[nodiscard]] bool showReset() const;
    [[nodiscard]] bool pureBlack() const;
    [[nodiscard]] bool textScaleEnabled() const;
    [[nodiscard]] double textScale() const;
    [[nodiscard]] QString textScaleText() const;

    // The grid for a width (re-read when the width changes).
    Q_INVOKABLE static int columns(double width);
    Q_INVOKABLE static double cellSide(double width);
    // An entry's colour for its preview.
    Q_INVOKABLE static QColor colorOf(qint64 argb) { return QColor::fromRgba(QRgb(quint32(argb))); }

    Q_INVOKABLE void setThemeMode(int mode);
    // `color` undefined selects the system colour.
    Q_INVOKABLE void selectColor(const QVariant &color);
    Q_INVOKABLE void deleteColor(const QVariant &color);
    // False when the list already holds the colour (nothing changes).
    Q_INVOKABLE bool addColor(const QColor &color);
    Q_INVOKABLE void reset();
    Q_INVOKABLE void setVariant(int variant);
    Q_INVOKABLE void setPureBlack(bool on);
    Q_INVOKABLE void setTextScaleEnabled(bool on);
    Q_INVOKABLE void setTextScale(double scale);

Q_SIGNALS:
    void themeChanged();

private:
    StateContainer &_container;
    std::unique_ptr<AppLocalizations> _texts;
};
