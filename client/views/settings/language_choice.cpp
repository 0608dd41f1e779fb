/*
 * Maps between a stored locale, where no value means following the system, and the dialog's option
 * texts, where the empty text means the same. indexOf ties the two together by position, and
 * nativeName uses that position in its own list of names.
 */
#include "views/settings/language_choice.h"

#include "common/utils.h"
#include "l10n/app_localizations.h"
#include "l10n/intl/intl_lookup.h"

using namespace Qt::StringLiterals;

namespace language_choice {

const QStringList &options() {
    static const QStringList list{QString(), u"en"_s, u"fa"_s, u"ja"_s, u"ru"_s, u"zh_CN"_s, u"zh_TW"_s};
    return list;
}

int indexOf(const std::optional<QString> &stored) {
    if (!stored) return 0;
    const std::optional<Utils::LocaleParts> wanted = Utils::getLocaleForString(stored);
    if (!wanted) return -1;
    const QStringList &list = options();
    // Starts at 1 because entry 0 is the empty text, which only an absent locale selects.
    for (int i = 1; i < list.size(); ++i)
        if (Utils::getLocaleForString(list.at(i)) == wanted) return i;
    return -1;
}

QString nativeName(const std::optional<QString> &locale) {
    if (!locale) return AppLocalizations().followSystemLang();
    // Each language by its own name, whatever the interface language.
    static const QStringList names{QString(),    u"English"_s,  u"فارسی"_s,   u"日本語"_s,
                                   u"Русский"_s, u"简体中文"_s, u"繁體中文"_s};
    // names runs parallel to options(): zh_TW, at index 6, takes the seventh name. A new option
    // needs its name at the same place.
    const int index = indexOf(locale);
    return index > 0 ? names.at(index) : *locale;
}

QString catalogueName(const std::optional<QString> &locale) {
    if (!locale) return AppLocalizations().defaultText();
    return l10n::messageForText(*locale);
}

std::optional<QString> localeOf(const QString &option) {
    return option.isEmpty() ? std::nullopt : std::optional<QString>(option);
}

std::optional<QString> afterDialog(const std::optional<QString> &current, const QVariant &result) {
    if (!result.isValid() || result.isNull()) return current;
    return localeOf(result.toString());
}

}  // namespace language_choice
