/*
 * Checks two labels for exact length and printable ASCII and returns an error naming the first
 * that fails.
 */
#include "common/antiblock/rescue_labels.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

Result<void> checkLabel(const QString &name, const QString &value, qsizetype length) {
    // Space (0x20) up to tilde (0x7e) pass. In this range one QChar is one UTF-8 byte, so size()
    // counts the bytes too.
    const bool printable =
        std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
    if (value.size() == length && printable) return Result<void>::success();
    return Result<void>::error(name + u" must be "_s + QString::number(length) +
                               u" printable ASCII characters, not \""_s + value + u'"');
}

}  // namespace

Result<void> checkRescueLabels(const QString &hkdfInfo, const QString &aad) {
    if (auto info = checkLabel(u"rescueHkdfInfo"_s, hkdfInfo, 14); !info) return info;
    return checkLabel(u"rescueAad"_s, aad, 6);
}
