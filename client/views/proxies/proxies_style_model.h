#pragma once

// The proxy list style as the display settings sheet edits it: each field's
// current value by its position among the field's values, and a choice that
// stores a copy of the style with that one field changed (the configuration
// is saved from there, and the proxies page follows at once).

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AppLocalizations;
class AppStateQml;

class ProxiesStyleModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("views/root/app_state_qml.h")
    Q_PROPERTY(AppStateQml *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(int type READ type NOTIFY styleChanged)
    Q_PROPERTY(int sortType READ sortType NOTIFY styleChanged)
    Q_PROPERTY(int layout READ layout NOTIFY styleChanged)
    Q_PROPERTY(int cardType READ cardType NOTIFY styleChanged)
    Q_PROPERTY(int iconStyle READ iconStyle NOTIFY styleChanged)
    // The sheet's sections in order: {title, field, options: [{text, icon}]}
    // (a text card has no icon); the icon style's only in the list layout.
    // They change only with the layout type or the language, so a choice
    // keeps the cards (and where their rows were scrolled to).
    Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)

public:
    explicit ProxiesStyleModel(QObject *parent = nullptr);
    ~ProxiesStyleModel() override;

    [[nodiscard]] AppStateQml *appState() const { return _appState; }
    void setAppState(AppStateQml *state);

    [[nodiscard]] int type() const;
    [[nodiscard]] int sortType() const;
    [[nodiscard]] int layout() const;
    [[nodiscard]] int cardType() const;
    [[nodiscard]] int iconStyle() const;
    [[nodiscard]] QVariantList sections() const;

    // `field` is the style's key ("type", "sortType", "layout", "cardType",
    // "iconStyle"); a value outside the field's list changes nothing.
    Q_INVOKABLE void choose(const QString &field, int value);

Q_SIGNALS:
    void appStateChanged();
    void styleChanged();
    void sectionsChanged();

private:
    QPointer<AppStateQml> _appState;
    std::unique_ptr<AppLocalizations> _texts;
};
