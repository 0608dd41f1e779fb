/*
 * Takes every age phrase from one shared catalogue of texts, and joins a file's size and the age
 * of its last change into one line.
 */
#include "views/connection/catalogue_age_texts.h"

#include "common/date_time_ext.h"
#include "l10n/app_localizations.h"
#include "models/common/display_texts.h"
#include "views/shared/number_text.h"

namespace {
// Made on the first call and kept for the rest of the process, so CatalogueAgeTexts objects hold
// no state of their own.
const AppLocalizations &texts() {
    static const AppLocalizations catalogue;
    return catalogue;
}
}  // namespace

QString CatalogueAgeTexts::justNow() const { return texts().justNow(); }
QString CatalogueAgeTexts::minutesAgo(qint64 n) const { return texts().minutesAgo(int(n)); }
QString CatalogueAgeTexts::hoursAgo(qint64 n) const { return texts().hoursAgo(int(n)); }
QString CatalogueAgeTexts::daysAgo(qint64 n) const { return texts().daysAgo(int(n)); }
QString CatalogueAgeTexts::monthsAgo(qint64 n) const { return texts().monthsAgo(int(n)); }
QString CatalogueAgeTexts::yearsAgo(qint64 n) const { return texts().yearsAgo(int(n)); }

QString fileInfoText(const FileInfo &info) {
    return trafficText(double(info.size)) + u"  ·  "_s +
           (DateTimeExtension::lastUpdateTimeDesc(info.lastModified, CatalogueAgeTexts()));
}
