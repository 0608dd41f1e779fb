#pragma once

// What the settings and tools lists show: the rows of each section by name
// (rebuilt when developer mode or the language changes, and on rebuild(),
// which a list calls each time it is shown, since a session's rows follow the
// session then), the More block's entries, and the language row in both forms.

#include "common/lifetime.h"
#include "models/state/navigation_state.h"
#include "providers/cells/derived_cell.h"
#include "views/settings/settings_rows.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class AppLocalizations;
class StateContainer;

class SettingsListModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings services")
    Q_DISABLE_COPY_MOVE(SettingsListModel)
    Q_PROPERTY(QStringList settingsRows READ settingsRows NOTIFY rowsChanged)
    Q_PROPERTY(QStringList toolsRows READ toolsRows NOTIFY rowsChanged)
    Q_PROPERTY(QStringList otherRows READ otherRows NOTIFY rowsChanged)
    // [{icon, page, title, view}] in navigation order.
    Q_PROPERTY(QVariantList moreItems READ moreItems NOTIFY moreItemsChanged)
    Q_PROPERTY(QString languageName READ languageName NOTIFY languageChanged)
    Q_PROPERTY(QString languageToolsName READ languageToolsName NOTIFY languageChanged)
    // The option texts ("" follows the system) and the current one's index
    // (-1 for a stored locale outside them).
    Q_PROPERTY(QStringList languageOptions READ languageOptions CONSTANT)
    Q_PROPERTY(QString languageValue READ languageValue NOTIFY languageChanged)

public:
    // `loggedIn`: whether a gateway session exists, asked on each rebuild.
    SettingsListModel(StateContainer &container, std::function<bool()> loggedIn, QObject *parent = nullptr);
    ~SettingsListModel() override;

    [[nodiscard]] QStringList settingsRows() const { return _settingsRows; }
    [[nodiscard]] QStringList toolsRows() const { return _toolsRows; }
    [[nodiscard]] QStringList otherRows() const { return _otherRows; }
    [[nodiscard]] QVariantList moreItems() const { return _moreItems; }
    [[nodiscard]] QString languageName() const;
    [[nodiscard]] QString languageToolsName() const;
    [[nodiscard]] QStringList languageOptions() const;
    // The dialog marks no option for a locale outside the six.
    [[nodiscard]] QString languageValue() const;

    Q_INVOKABLE void rebuild();
    // An option's name in the settings form (tools false) or the tools form.
    Q_INVOKABLE QString optionName(const QString &option, bool tools) const;
    // The dialog closed with `result`: an option text, or nothing when it was
    // dismissed, which keeps the current language.
    Q_INVOKABLE void chooseLanguage(const QVariant &result);
    // The file of a view in the application's module, or the placeholder
    // page while the view is not built.
    Q_INVOKABLE static QString viewFile(const QString &view);

Q_SIGNALS:
    void rowsChanged();
    void moreItemsChanged();
    void languageChanged();

private:
    void applyMore();
    [[nodiscard]] std::optional<QString> locale() const;

    StateContainer &_container;
    std::function<bool()> _loggedIn;
    std::unique_ptr<AppLocalizations> _texts;
    Watch<Derived<MoreToolsSelectorState>> _more;
    QStringList _settingsRows;
    QStringList _toolsRows;
    QStringList _otherRows;
    QVariantList _moreItems;
};
