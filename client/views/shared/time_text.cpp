#include "views/shared/time_text.h"

#include "common/json_fields.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace time_text {

namespace {

// From here on a count is taken for milliseconds: as seconds it would lie
// beyond the year 5000, as milliseconds it is 1973.
constexpr qint64 kMillisecondsFrom = 100'000'000'000;
// Below this (1973) a count is no instant anyone sends: a year, a day count.
constexpr qint64 kInstantsFrom = 100'000'000;
// A date and a time as "yyyy-MM-dd hh:mm": its first 10 characters the date.
constexpr qsizetype kDateLength = 10;

QDateTime fromCount(qint64 count) {
    return count >= kMillisecondsFrom ? QDateTime::fromMSecsSinceEpoch(count, QTimeZone::utc())
                                      : QDateTime::fromSecsSinceEpoch(count, QTimeZone::utc());
}

std::optional<qint64> wholeCount(const QString &text) {
    bool ok = false;
    const qint64 count = text.toLongLong(&ok);
    return ok ? std::optional(count) : std::nullopt;
}

}  // namespace

QTimeZone userZone() { return QTimeZone::systemTimeZone(); }

QString instantText(const QDateTime &at, Part part, const QString &unknown, const QTimeZone &zone) {
    if (!at.isValid()) return unknown;
    // The locale-free formatter: ASCII digits and these separators in every language.
    return at.toTimeZone(zone).toString(part == Part::DateOnly ? u"yyyy-MM-dd"_s : u"yyyy-MM-dd hh:mm"_s);
}

QString instantText(const QDateTime &at, Part part, const QString &unknown) {
    return instantText(at, part, unknown, userZone());
}

QString instantText(const Json *value, Part part, const QString &unknown, const QTimeZone &zone) {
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
        return instantText(fromCount(*count), part, unknown, zone);
    }
    return part == Part::DateOnly && text.size() >= kDateLength ? text.left(kDateLength) : text;
}

QString instantText(const Json *value, Part part, const QString &unknown) {
    return instantText(value, part, unknown, userZone());
}

}  // namespace time_text
