/*
 * Sorts providers into the sheet's two sections and decides what each row says and offers. All
 * three functions work only on their arguments.
 */
#include "views/proxies/provider_rows.h"

#include "common/date_time_ext.h"
#include "views/shared/number_text.h"

using namespace Qt::StringLiterals;

ProviderSections providerSections(const QList<ExternalProvider> &providers) {
    ProviderSections sections;
    for (const ExternalProvider &provider : providers) {
        // The comparison is exact and case-sensitive; a provider of another type lands in neither
        // list.
        if (provider.type == u"Proxy"_s) sections.proxy.push_back(provider);
        else if (provider.type == u"Rule"_s) sections.rule.push_back(provider);
    }
    return sections;
}

QString providerUpdateLine(const ExternalProvider &provider, const AgeTexts &ages, const QString &entriesText) {
    // Covers a time that was not set as well as one at 0 ms or earlier.
    if (!provider.updateAt.isValid() || provider.updateAt.toMSecsSinceEpoch() <= 0) return {};
    QString line = DateTimeExtension::lastUpdateTimeDesc(provider.updateAt, ages);
    // A count of 0 leaves just the age. Nothing is put between number and entriesText, so a space
    // there must come with the text.
    if (provider.count != 0) line += u"  ·  "_s + numberText(provider.count) + entriesText;
    return line;
}

bool providerCanSync(const ExternalProvider &provider) { return provider.vehicleType == u"HTTP"_s; }
