/*
 * Derives the values that must come out the same each time: business days, event ids and cleaned
 * crash texts. An id is a SHA-256 over a version tag and its fields joined with "|", so equal
 * facts give equal ids. Changing a tag, a field's order or the separator changes the ids and
 * breaks the match with events already queued or sent.
 */
#include "common/analytics/analytics_ids.h"

#include "common/antiblock/crypto.h"

#include <QRegularExpression>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

QString hashJoined(const QStringList &parts) { return GatewayCrypto::sha256Hex(parts.join(u'|').toUtf8()); }

constexpr qint64 kBusinessDayOffsetMs = 8LL * 3600 * 1000;

}  // namespace

namespace AnalyticsIds {

// The day runs at UTC+8 whatever the local zone: 17:30 UTC becomes 01:30 and belongs to the next
// date, so a business day begins at 16:00 UTC.
QString businessDayFor(const QDateTime &time) {
    const QDateTime shifted = time.toUTC().addMSecs(kBusinessDayOffsetMs);
    return shifted.date().toString(u"yyyy-MM-dd"_s);
}

// The reverse of businessDayFor(): gives 16:00 UTC on the calendar day before. Month 13 is read as
// January of the next year.
Result<qint64> businessDayStartUtcMs(const QString &businessDay) {
    const QStringList parts = businessDay.split(u'-');
    if (parts.size() != 3) return Result<qint64>::error(u"invalid business day"_s);
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok, 10);
        if (!ok) return Result<qint64>::error(u"invalid business day: "_s + parts[i]);
    }
    // Out-of-range months and days carry over, as calendar arithmetic does.
    const QDate date = QDate(numbers[0], 1, 1).addMonths(numbers[1] - 1).addDays(numbers[2] - 1);
    // Catches year 0, which QDate does not have; an invalid date stays invalid through the
    // additions.
    if (!date.isValid()) return Result<qint64>::error(u"invalid business day"_s);
    const QDateTime midnight(date, QTime(0, 0), Qt::UTC);
    return Result<qint64>::success(midnight.toMSecsSinceEpoch() - kBusinessDayOffsetMs);
}

QString eventIdFor(const QString &eventType, const QString &installId, const QString &activityDate) {
    return hashJoined({u"v1"_s, eventType, installId, activityDate});
}

QString directDailyEventIdFor(const QString &installId, const QString &businessDay) {
    return hashJoined({u"v2"_s, u"windows_traffic_daily_direct_v2"_s, installId, businessDay});
}

QString directInstallEventIdFor(const QString &installId) {
    return hashJoined({u"v2"_s, u"windows_new_install_direct_v2"_s, installId});
}

QString windowsDiagnosticEventIdFor(const QString &eventType, const QString &installId, const QString &dedupKey) {
    return hashJoined({u"amp-windows-diagnostic-v1"_s, eventType, installId, dedupKey});
}

// The queue length helps to tell apart events of one type made in the same millisecond.
QString trackInsertIdFor(const QString &eventType, const QString &installId, qint64 timeMs, qsizetype queued) {
    return hashJoined({u"amp-v1"_s, eventType, installId, QString::number(timeMs), QString::number(queued)});
}

// The cut comes last, so the patterns see the whole text and the limit holds for the result. A
// negative limit means none.
QString sanitizeCrashText(const QString &text, int maxLength) {
    // Only the folder name after Users is replaced, spaces included; the rest of the path stays
    // readable.
    static const QRegularExpression windowsUser(u"([A-Za-z]:\\\\Users\\\\)[^\\\\\\r\\n]+"_s,
                                                QRegularExpression::CaseInsensitiveOption);
    // The parameter's name is kept and its value replaced, up to the next "&" or whitespace.
    static const QRegularExpression secretQuery(u"([?&](?:token|access_token|auth|key|secret)=)[^&\\s]+"_s,
                                                QRegularExpression::CaseInsensitiveOption);
    // Crash texts from this platform name the user through their home folder.
    static const QRegularExpression linuxHome(u"(/home/)[^/\\s]+"_s);
    QString out = text;
    out.replace(windowsUser, u"\\1<user>"_s);
    out.replace(secretQuery, u"\\1<redacted>"_s);
    out.replace(linuxHome, u"\\1<user>"_s);
    const QString home = qEnvironmentVariable("HOME");
    // An empty or root home is skipped; replacing "/" would rewrite every path separator. This
    // step covers homes outside /home.
    if (home.size() > 1 && home != u"/"_s) {
        QString trimmedHome = home;
        while (trimmedHome.endsWith(u'/')) trimmedHome.chop(1);
        // A home made only of slashes is empty by now and must not be used as a search text.
        if (trimmedHome.size() > 1) out.replace(trimmedHome, u"<home>"_s);
    }
    out = out.trimmed();
    if (maxLength >= 0 && out.size() > maxLength) out.truncate(maxLength);
    return out;
}

}  // namespace AnalyticsIds
