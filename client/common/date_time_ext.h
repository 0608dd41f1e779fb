#pragma once

#include <QDateTime>
#include <QString>

// The localised age texts that lastUpdateTimeDesc needs; the localisation
// layer provides them, so this file depends on no catalogue.
class AgeTexts {
public:
    virtual ~AgeTexts() = default;
    [[nodiscard]] virtual QString justNow() const = 0;
    [[nodiscard]] virtual QString minutesAgo(qint64 n) const = 0;
    [[nodiscard]] virtual QString hoursAgo(qint64 n) const = 0;
    [[nodiscard]] virtual QString daysAgo(qint64 n) const = 0;
    [[nodiscard]] virtual QString monthsAgo(qint64 n) const = 0;
    [[nodiscard]] virtual QString yearsAgo(qint64 n) const = 0;
};

namespace DateTimeExtension {
// "yyyy-MM-dd HH:mm:ss.zzz", in the date-time's own zone.
QString standardText(const QDateTime &t);
QString show(const QDateTime &t);      // "yyyy-MM-dd"
QString showFull(const QDateTime &t);  // "yyyy-MM-dd HH:mm:ss"
bool isBeforeNow(const QDateTime &t);
// "Just now", "3 hours ago", ... relative to the Clock's now.
QString lastUpdateTimeDesc(const QDateTime &t, const AgeTexts &texts);
// The same for an age in milliseconds. The text changes only by whole minutes.
QString ageDesc(qint64 ms, const AgeTexts &texts);
}  // namespace DateTimeExtension
