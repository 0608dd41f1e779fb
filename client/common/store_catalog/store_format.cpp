/*
 * Formats the numbers of store answers for display, whether they arrive as JSON numbers or as
 * strings. Prices and traffic go through numberText() and plainDecimal(), which work on the digits
 * themselves so that large whole values lose none; what does not fit that path falls back to a
 * double. Unusable or negative amounts give a dash, while formatStoreTime(), built on toIntSafe(),
 * gives an empty text.
 */
#include "common/store_catalog/store_format.h"

#include "common/panel/shop_result.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString kDash = u"—"_s;

// The value as the text it would print as: a string's own text, a number's
// JSON text; none for what holds no number at all.
std::optional<QString> numberText(const Json *value) {
    if (!value || value->is_null()) return std::nullopt;
    if (value->is_string()) return QString::fromStdString(value->get<std::string>()).trimmed();
    if (value->is_number()) return QString::fromStdString(value->dump());
    return std::nullopt;
}

// A plain decimal ("1999", "19.5", "-3") split into its whole part and the
// digits after the point; none when the text has another form.
struct PlainDecimal {
    bool negative = false;
    QString whole;
    QString fraction;
};

// Takes "5.", ".5" and "+7", but not "-", ".", "1e3" or "1,5". The test below 128 is needed
// because isDigit() also accepts the digits of other scripts.
std::optional<PlainDecimal> plainDecimal(const QString &text) {
    PlainDecimal d;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) d.negative = text[i++] == u'-';
    const qsizetype wholeStart = i;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) ++i;
    d.whole = text.mid(wholeStart, i - wholeStart);
    if (i < text.size() && text[i] == u'.') {
        const qsizetype fractionStart = ++i;
        while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) ++i;
        d.fraction = text.mid(fractionStart, i - fractionStart);
    }
    if (i != text.size() || (d.whole.isEmpty() && d.fraction.isEmpty())) return std::nullopt;
    return d;
}

bool allZero(const QString &digits) {
    return std::all_of(digits.begin(), digits.end(), [](QChar c) { return c == u'0'; });
}

std::optional<double> parsedNumber(const QString &text) {
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok) return std::nullopt;
    return number;
}

}  // namespace

QString formatStorePrice(const Json *value, const QString &currency) {
    const auto text = numberText(value);
    if (!text) return kDash;
    if (const auto d = plainDecimal(*text)) {
        // "-0" and "-0.00" pass as zero; "-0.4" gets the dash.
        const bool zero = allZero(d->whole) && allZero(d->fraction);
        if (d->negative && !zero) return kDash;
        bool ok = false;
        // An empty whole part, as in ".5", counts as 0 and leaves `ok` false, which is why the
        // next test names both cases.
        qint64 cents = d->whole.isEmpty() ? 0 : d->whole.toLongLong(&ok);
        if (d->whole.isEmpty() || ok) {
            // The first fraction digit alone decides the rounding to a whole cent: "19.5" gives 20
            // and "19.49" gives 19.
            if (!d->fraction.isEmpty() && d->fraction[0] >= u'5') {
                // One more than the largest qint64 would overflow, which is undefined for signed
                // numbers.
                if (cents == std::numeric_limits<qint64>::max()) return kDash;
                ++cents;
            }
            return formatMoney(cents, currency);
        }
    }
    // Exponents and whole parts beyond 64 bits: as a double, rounded to a cent.
    const auto number = parsedNumber(*text);
    if (!number || !std::isfinite(*number) || *number < 0) return kDash;
    // llround() has no defined result past the qint64 range (about 9.22e18), so such amounts are
    // divided into units here and bypass formatMoney().
    if (*number >= 9.2e18) return currency + u' ' + QString::number(*number / 100, 'f', 2);
    return formatMoney(std::llround(*number), currency);
}

QString formatStorePrice(const Json &value, const QString &currency) { return formatStorePrice(&value, currency); }

QString formatPlanTraffic(const Json *value) {
    const auto text = numberText(value);
    if (!text) return kDash;
    // "0050" and "50.00" both give "50 GB"; "50.5" goes on to the double below.
    if (const auto d = plainDecimal(*text); d && !d->negative && allZero(d->fraction) && !d->whole.isEmpty()) {
        // Whole gigabytes exactly as given, however many digits.
        QString whole = d->whole;
        while (whole.size() > 1 && whole[0] == u'0') whole.remove(0, 1);
        if (whole == u"0") return kDash;
        return whole + u" GB"_s;
    }
    const auto number = parsedNumber(*text);
    if (!number || !std::isfinite(*number) || *number <= 0) return kDash;
    // Prints the fewest digits that read back as the same double, so 1.5 stays "1.5 GB".
    return QString::number(*number, 'g', QLocale::FloatingPointShortest) + u" GB"_s;
}

std::optional<qint64> toIntSafe(const Json *value) {
    if (!value || value->is_null()) return std::nullopt;
    if (value->is_number_integer()) {
        // An unsigned value above the qint64 range would come out negative from the conversion, so
        // it counts as no number.
        if (value->is_number_unsigned() && value->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return value->get<qint64>();
    }
    // The rest is read from its text: the string " 42 " gives 42, while the number 42.0 prints as
    // "42.0" and gives none, as do booleans, lists and objects.
    const QString text =
        value->is_string() ? QString::fromStdString(value->get<std::string>()) : QString::fromStdString(value->dump());
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return number;
}

QString formatStoreTime(const Json *seconds) {
    const auto secs = toIntSafe(seconds);
    // Zero and negative seconds count as no time, not as a date in or before 1970.
    if (!secs || *secs <= 0) return {};
    // Uses the computer's own time zone, so the same seconds can read differently on two
    // computers.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(*secs).toLocalTime();
    if (!at.isValid()) return {};
    const QDate date = at.date();
    const QTime time = at.time();
    const auto two = [](int n) { return QString::number(n).rightJustified(2, u'0'); };
    return QString::number(date.year()) + u'-' + two(date.month()) + u'-' + two(date.day()) + u' ' + two(time.hour()) +
           u':' + two(time.minute());
}
