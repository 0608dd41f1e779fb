#include "common/date_time_ext.h"

#include "common/clock.h"

using namespace Qt::StringLiterals;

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
