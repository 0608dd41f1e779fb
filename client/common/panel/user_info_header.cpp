/*
 * Splits the line at semicolons and each piece at its equals sign, then writes recognised numbers
 * into the caller's map, leaving its other keys untouched.
 */
#include "common/panel/user_info_header.h"

#include <QRegularExpression>

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

void applyUserInfoHeader(Json &info, const QString &header) {
    static const QRegularExpression wholeNumber(u"^[+-]?[0-9]+$"_s);
    static const std::array<std::pair<QStringView, const char *>, 4> keys{
        {{u"upload", "u"}, {u"download", "d"}, {u"total", "transfer_enable"}, {u"expire", "expired_at"}}};
    for (const QString &piece : header.split(u';')) {
        const QStringList parts = piece.trimmed().split(u'=');
        if (parts.size() != 2) continue;
        const QString value = parts[1].trimmed();
        if (!wholeNumber.match(value).hasMatch()) continue;
        bool fits = false;
        const qint64 number = value.toLongLong(&fits);
        // Digits alone do not prove that the number fits 64 bits: 9223372036854775808 is one too
        // many, and its piece is dropped instead of stored as 0.
        if (!fits) continue;
        const QString name = parts[0].trimmed();
        for (const auto &[wire, key] : keys)
            if (name == wire) info[key] = number;
    }
}
