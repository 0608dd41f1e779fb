#include "common/date_time_ext.h"

#include "common/clock.h"

using namespace Qt::StringLiterals;

namespace {
QString counted(qint64 n, const QString &one, const QString &many) {
    return n == 1 ? one : QString::number(n) + u' ' + many;
}
}  // namespace

QString EnglishAgeTexts::justNow() const { return u"Just now"_s; }
QString EnglishAgeTexts::minutesAgo(qint64 n) const { return counted(n, u"1 minute ago"_s, u"minutes ago"_s); }
QString EnglishAgeTexts::hoursAgo(qint64 n) const { return counted(n, u"1 hour ago"_s, u"hours ago"_s); }
QString EnglishAgeTexts::daysAgo(qint64 n) const { return counted(n, u"1 day ago"_s, u"days ago"_s); }
QString EnglishAgeTexts::monthsAgo(qint64 n) const { return counted(n, u"1 month ago"_s, u"months ago"_s); }
QString EnglishAgeTexts::yearsAgo(qint64 n) const { return counted(n, u"1 year ago"_s, u"years ago"_s); }

namespace DateTimeExtension {

QString standardText(const QDateTime &t) { return t.toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s); }
QString show(const QDateTime &t) { return standardText(t).left(10); }
QString showFull(const QDateTime &t) { return standardText(t).left(19); }
bool isBeforeNow(const QDateTime &t) { return t < Clock::instance().now(); }

QString lastUpdateTimeDesc(const QDateTime &t, const AgeTexts &texts) {
    // Both sides as UTC milliseconds: comparing with the local now() makes the
    // C library read the time zone for each call, and the live lists ask this
    // for thousands of rows a second.
    return ageDesc(t.isValid() ? Clock::instance().nowMSecsSinceEpoch() - t.toMSecsSinceEpoch() : 0, texts);
}

QString ageDesc(qint64 ms, const AgeTexts &texts) {
    const qint64 days = ms / 86'400'000;  // whole days, toward zero
    if (days >= 365) return texts.yearsAgo(days / 365);
    if (days >= 30) return texts.monthsAgo(days / 30);
    if (days >= 1) return texts.daysAgo(days);
    const qint64 hours = ms / 3'600'000;
    if (hours >= 1) return texts.hoursAgo(hours);
    const qint64 minutes = ms / 60'000;
    if (minutes < 1) return texts.justNow();
    return texts.minutesAgo(minutes);
}

}  // namespace DateTimeExtension
