#include "l10n/plural_rules.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

// Building the rules parses ICU data; lookups ask with the same name again and
// again, so the rules of the last name are kept.
struct RulesCache {
    QString name;
    std::unique_ptr<icu::PluralRules> rules;
};

icu::PluralRules *rulesFor(const QString &localeName) {
    static RulesCache cache;
    if (cache.rules && cache.name == localeName) return cache.rules.get();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(localeName.toUtf8().constData());
    std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(locale, status));
    if (U_FAILURE(status)) rules.reset();
    cache.name = localeName;
    cache.rules = std::move(rules);
    return cache.rules.get();
}

}  // namespace

PluralCategory pluralCategory(const QString &localeName, qint64 count) {
    icu::PluralRules *rules = rulesFor(localeName);
    if (!rules) return PluralCategory::Other;
    const icu::UnicodeString keyword = rules->select(static_cast<double>(count));
    if (keyword == icu::UnicodeString(u"one")) return PluralCategory::One;
    if (keyword == icu::UnicodeString(u"few")) return PluralCategory::Few;
    if (keyword == icu::UnicodeString(u"many")) return PluralCategory::Many;
    return PluralCategory::Other;
}
