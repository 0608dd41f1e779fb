#include "l10n/app_localizations.h"

#include "l10n/intl/messages_all.h"
#include "l10n/locale_name.h"

#include <vector>

namespace {

// Live instances: a load tells each of them, so screens holding an older
// instance see the new language as well.
std::vector<AppLocalizations *> &liveInstances() {
    static std::vector<AppLocalizations *> list;
    return list;
}

std::shared_ptr<AppLocalizations> &currentInstance() {
    static std::shared_ptr<AppLocalizations> instance;
    return instance;
}

QString loadName(const Locale &locale) {
    const std::optional<QString> country =
        locale.country ? std::optional<QString>(canonicalCountryCode(*locale.country)) : std::nullopt;
    const QString name = country && country->isEmpty() ? canonicalLanguageCode(locale.language) : locale.name();
    return canonicalLocaleName(name);
}

}  // namespace

AppLocalizations::AppLocalizations(QObject *parent) : QObject(parent) { liveInstances().push_back(this); }

AppLocalizations::~AppLocalizations() { std::erase(liveInstances(), this); }

std::shared_ptr<AppLocalizations> AppLocalizations::load(const Locale &locale) {
    const QString name = loadName(locale);
    // A name without a catalogue is no error: the texts stay the English defaults.
    initializeMessages(name);
    l10n::setCurrentLocaleName(name);
    currentInstance() = std::make_shared<AppLocalizations>();
    const std::vector<AppLocalizations *> instances = liveInstances();
    for (AppLocalizations *instance : instances) Q_EMIT instance->languageChanged();
    return currentInstance();
}

std::shared_ptr<AppLocalizations> AppLocalizations::current() { return currentInstance(); }
