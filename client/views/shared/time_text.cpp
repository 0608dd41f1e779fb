#include "views/shared/time_text.h"

#include "common/json_fields.h"
#include "l10n/intl/intl_lookup.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace time_text {

namespace {

// From here on a count is taken for milliseconds: as seconds it would lie
// beyond the year 5000, as milliseconds it is 1973.
constexpr qint64 kMillisecondsFrom = 100'000'000'000;
// Below this (1973) a count is no instant anyone sends: a year, a day count.
constexpr qint64 kInstantsFrom = 100'000'000;

QDateTime fromCount(qint64 count) {
    return count >= kMillisecondsFrom ? QDateTime::fromMSecsSinceEpoch(count, QTimeZone::utc())
                                      : QDateTime::fromSecsSinceEpoch(count, QTimeZone::utc());
}

std::optional<qint64> wholeCount(const QString &text) {
    bool ok = false;
    const qint64 count = text.toLongLong(&ok);
    return ok ? std::optional(count) : std::nullopt;
}

// The year written whole: a two-digit year reads as a day or a month.
QString dateFormatOf(const QLocale &locale) {
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(u"yyyy"_s)) format.replace(u"yy"_s, u"yyyy"_s);
    return format;
}

// Some languages name the part of the day with a letter the formatter does not
// know and would print as it is; their AM/PM words say the same.
QString timeFormatOf(const QLocale &locale) {
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.replace(u'B', u"AP"_s);
    return format;
}

QString dateText(const QDate &date, const Reader &reader) {
    return reader.locale.toString(date, dateFormatOf(reader.locale));
}

}  // namespace

Reader userReader() { return {QLocale(l10n::currentLocaleName()), QTimeZone::systemTimeZone()}; }

QString instantText(const QDateTime &at, Part part, const QString &unknown, const Reader &reader) {
    if (!at.isValid()) return unknown;
    const QDateTime local = at.toTimeZone(reader.zone);
    const QString date = dateText(local.date(), reader);
    if (part == Part::DateOnly) return date;
    return date + u' ' + reader.locale.toString(local.time(), timeFormatOf(reader.locale));
}

QString instantText(const QDateTime &at, Part part, const QString &unknown) {
    return instantText(at, part, unknown, userReader());
}

QString instantText(const Json *value, Part part, const QString &unknown, const Reader &reader) {
    if (!value || value->is_null()) return unknown;
    const QString text =
        (value->is_string() ? QString::fromStdString(value->get<std::string>()) : QString::fromStdString(value->dump()))
            .trimmed();
    if (text.isEmpty()) return unknown;
    std::optional<qint64> count = pelko::json::asInteger(*value);
    if (!count && value->is_number()) count = qint64(value->get<double>());
    if (!count) count = wholeCount(text);
    if (count) {
        if (*count <= 0) return unknown;
        if (*count < kInstantsFrom) return text;
        return instantText(fromCount(*count), part, unknown, reader);
    }
    // A date alone has no time to show, nor a zone to move it by.
    if (const QDate date = QDate::fromString(text, Qt::ISODate); date.isValid() && text.size() == 10)
        return dateText(date, reader);
    QString iso = text;
    if (iso.size() > 10 && iso.at(10) == u' ') iso[10] = u'T';
    QDateTime at = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!at.isValid()) return text;
    // Without a zone of its own the text is taken as written in the reader's.
    if (at.timeSpec() == Qt::LocalTime) at = QDateTime(at.date(), at.time(), reader.zone);
    return instantText(at, part, unknown, reader);
}

QString instantText(const Json *value, Part part, const QString &unknown) {
    return instantText(value, part, unknown, userReader());
}

}  // namespace time_text
