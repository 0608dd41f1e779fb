/*
 * Checks the editor's text fields and turns the interval into a duration. Nothing is changed or
 * trimmed for the caller, and the patterns are static, so they are built once.
 */
#include "views/profiles/profile_form.h"

#include "l10n/app_localizations.h"

#include <QRegularExpression>

#include <limits>

namespace ProfileForm {

QString nameError(const QString &text) {
    return text.isEmpty() ? AppLocalizations().profileNameNullValidationDesc() : QString();
}

QString urlError(const QString &text) {
    const AppLocalizations texts;
    if (text.isEmpty()) return texts.profileUrlNullValidationDesc();
    static const QRegularExpression scheme(QStringLiteral("^(http|https|ftp)://"));
    return scheme.match(text).hasMatch() ? QString() : texts.profileUrlInvalidValidationDesc();
}

Result<std::chrono::microseconds> interval(const QString &text) {
    using Outcome = Result<std::chrono::microseconds>;
    const AppLocalizations texts;
    if (text.isEmpty()) return Outcome::error(texts.profileAutoUpdateIntervalNullValidationDesc());
    const Outcome invalid = Outcome::error(texts.profileAutoUpdateIntervalInvalidValidationDesc());
    // Group 2 holds hexadecimal digits and group 3 decimal ones. "-0x10" gives magnitude 16 and so
    // -16 minutes; "010" is ten, as the base is passed explicitly.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?)(?:0[xX]([0-9a-fA-F]+)|([0-9]+))\\s*$"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch()) return invalid;
    const bool negative = match.captured(1) == u"-";
    const bool hex = match.hasCaptured(2) && !match.captured(2).isEmpty();
    bool ok = false;
    const quint64 magnitude = (hex ? match.captured(2) : match.captured(3)).toULongLong(&ok, hex ? 16 : 10);
    // The negative side reaches one further, to 2^63; negating in unsigned arithmetic avoids
    // signed overflow there.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    if (!ok || magnitude > limit) return invalid;
    const qint64 minutes = negative ? qint64(0 - magnitude) : qint64(magnitude);
    // Minutes held as microseconds: a count past what that can hold would wrap.
    qint64 micros = 0;
    // The largest count that fits is 153722867280 minutes; one more is refused.
    if (__builtin_mul_overflow(minutes, qint64(60'000'000), &micros)) return invalid;
    return Outcome::success(std::chrono::microseconds(micros));
}

}  // namespace ProfileForm
