/*
 * Keeps the rows and the More entries as cached lists and signals a change only when a newly built
 * list differs from the cached one. Changes arrive from the app settings, the loaded catalogue and
 * the navigation selector, and each refreshes just the part that depends on it. The language names
 * are not cached but worked out from the stored locale at each read, so languageChanged is enough
 * to renew them.
 */
#include "views/settings/settings_list_model.h"

#include "l10n/app_localizations.h"
#include "l10n/intl/intl_lookup.h"
#include "providers/state_container.h"
#include "views/settings/language_choice.h"

#include <QFile>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

// The exemption tool lets Windows store apps reach the loopback proxy. No
// other system needs it and this build ships it nowhere, so its row stays
// hidden rather than starting a program nobody checked.
constexpr bool kLoopbackTool = false;

}  // namespace

SettingsListModel::SettingsListModel(StateContainer &container, std::function<bool()> loggedIn, QObject *parent)
    : QObject(parent), _container(container), _loggedIn(std::move(loggedIn)),
      _texts(std::make_unique<AppLocalizations>()) {
    container.config.appSettingProvider.listen(this,
                                               [this](const AppSettingProps &before, const AppSettingProps &after) {
                                                   if (before.developerMode != after.developerMode) rebuild();
                                                   if (before.locale != after.locale) Q_EMIT languageChanged();
                                               });
    // Names that come from the catalogues follow the loaded language.
    connect(_texts.get(), &AppLocalizations::languageChanged, this, [this] {
        Q_EMIT languageChanged();
        // Titles are looked up when the list is built, so a new catalogue needs a new list; the
        // language names are read afresh by their getters.
        applyMore();
    });
    // applyMore reads through this watch, so it has to be set before the first call below.
    _more = container.navigation.moreToolsSelectorStateProvider.watch();
    _more->cell.listen(this, [this](const MoreToolsSelectorState &, const MoreToolsSelectorState &) { applyMore(); });
    applyMore();
    rebuild();
}

SettingsListModel::~SettingsListModel() = default;

std::optional<QString> SettingsListModel::locale() const { return _container.config.appSettingProvider.value().locale; }

void SettingsListModel::rebuild() {
    settings_rows::Conditions c;
    // An empty loggedIn function counts as no session.
    c.loggedIn = _loggedIn && _loggedIn();
    c.developerMode = _container.config.appSettingProvider.value().developerMode;
    c.loopbackTool = kLoopbackTool;
    QStringList settings = settings_rows::settingsSection(c);
    // Only the form changes between the two calls, so both lists are built from one reading of the
    // session and the settings.
    c.form = settings_rows::Form::tools;
    QStringList tools = settings_rows::settingsSection(c);
    QStringList other = settings_rows::otherSection(c);
    // One signal covers all three lists, so they are compared together; a rebuild that changes
    // nothing leaves the shown rows alone.
    if (settings == _settingsRows && tools == _toolsRows && other == _otherRows) return;
    _settingsRows = std::move(settings);
    _toolsRows = std::move(tools);
    _otherRows = std::move(other);
    Q_EMIT rowsChanged();
}

void SettingsListModel::applyMore() {
    QVariantList items;
    for (const NavigationItem &item : _more->value().navigationItems) {
        // The enum name serves both as the page's name and as the catalogue key of its title.
        const QString page = pelko::enumName(item.label);
        items.push_back(QVariantMap{{u"icon"_s, item.icon},
                                    {u"page"_s, page},
                                    {u"title"_s, l10n::messageForText(page)},
                                    {u"view"_s, viewFile(item.builder)}});
    }
    if (items == _moreItems) return;
    _moreItems = std::move(items);
    Q_EMIT moreItemsChanged();
}

QString SettingsListModel::languageName() const { return language_choice::nativeName(locale()); }

QString SettingsListModel::languageToolsName() const { return language_choice::catalogueName(locale()); }

QStringList SettingsListModel::languageOptions() const { return language_choice::options(); }

QString SettingsListModel::languageValue() const {
    // An absent locale gives index 0 and so the empty text. A locale without an option therefore
    // needs a different answer, or it would be marked as following the system.
    const int index = language_choice::indexOf(locale());
    // A value no option carries marks none.
    return index >= 0 ? language_choice::options().at(index) : u"-"_s;
}

QString SettingsListModel::optionName(const QString &option, bool tools) const {
    const std::optional<QString> value = language_choice::localeOf(option);
    return tools ? language_choice::catalogueName(value) : language_choice::nativeName(value);
}

void SettingsListModel::chooseLanguage(const QVariant &result) {
    const std::optional<QString> next = language_choice::afterDialog(locale(), result);
    // Covers a dismissed dialog, where afterDialog hands back the current locale, as well as a
    // repeated choice: neither writes to the settings.
    if (next == locale()) return;
    _container.config.appSettingProvider.update([next](AppSettingProps p) {
        p.locale = next;
        return p;
    });
}

QString SettingsListModel::viewFile(const QString &view) {
    const QString file = view + u".qml"_s;
    return QFile::exists(u":/qt/qml/Pelko/App/"_s + file) ? file : u"PagePlaceholder.qml"_s;
}

#include "moc_settings_list_model.cpp"
