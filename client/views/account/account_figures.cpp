/*
 * Turns the panel's loosely typed values into integers first, then into byte texts, ratios and
 * days. Unusable input ends as 0 rather than as an error, so callers need no checks of their own.
 */
#include "views/account/account_figures.h"

#include "common/json_fields.h"
#include "views/shared/number_text.h"

#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace account_figures {

namespace {

QString figureText(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

}  // namespace

qint64 intSafe(const Json *value) {
    if (!value || value->is_null()) return 0;
    if (const std::optional<qint64> whole = pelko::json::asInteger(*value)) return *whole;
    bool ok = false;
    // The whole text must be an integer: " 42 " gives 42, while "4.5" or "true" fails the
    // conversion and gives 0.
    const qint64 parsed = figureText(*value).trimmed().toLongLong(&ok);
    return ok ? parsed : 0;
}

qint64 intSafe(const Json &object, std::string_view key) { return intSafe(pelko::json::memberOf(object, key)); }

QString formatBytes(qint64 bytes, int largestUnit) {
    static const std::array<QString, 6> units{u"B"_s, u"KB"_s, u"MB"_s, u"GB"_s, u"TB"_s, u"PB"_s};
    // The leading :: picks the number formatter from outside this namespace; the plain name would
    // find the Json helper above.
    if (bytes < 1) return ::figureText(0, 0) + u" B"_s;
    auto value = double(bytes);
    int index = 0;
    // 1536 bytes are divided once and become 1.5 with KB. The units end at index 5, so largestUnit
    // must not exceed 5.
    while (value >= 1024 && index < largestUnit) {
        value /= 1024;
        ++index;
    }
    return ::figureText(value, 2) + u' ' + units.at(std::size_t(index));
}

double usageRatio(qint64 used, qint64 total) {
    if (total < 1) return 0;
    return std::clamp(double(used) / double(total), 0.0, 1.0);
}

QString percentText(double ratio) { return ::percentText(ratio * 100); }

bool isExpired(qint64 seconds, const QDateTime &now) {
    // A time below 1 counts as no expiry, not as a date in 1970.
    if (seconds < 1) return false;
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()) < now;
}

qint64 remainingDays(qint64 seconds, const QDateTime &now) {
    if (seconds <= 0) return 0;
    const qint64 left = seconds - now.toSecsSinceEpoch();
    if (left < 0) return 0;
    const qint64 hours = left / 3600;
    // 90000 s left are 25 whole hours, and (25 + 23) / 24 gives 2 days. Under one hour left gives
    // 0 hours and so 0 days.
    return (hours + 23) / 24;
}

}  // namespace account_figures
