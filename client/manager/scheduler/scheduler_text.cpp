/*
 * Checks the shape of short identifiers, makes random and hashed hexadecimal strings, reads the
 * wall clock and tests JSON members for absence. The functions do not call each other and keep no
 * state of their own.
 */
#include "manager/scheduler/scheduler_text.h"

#include "common/clock.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>
#include <cstdint>
#include <limits>

namespace scheduler {

bool isLowerHex(const QString &text, qsizetype digits) {
    if (text.size() != digits) return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f'))) return false;
    }
    return true;
}

// The empty test has to come before front(), which needs at least one character.
bool isReasonCode(const QString &text) {
    if (text.isEmpty() || text.size() > 64) return false;
    const char16_t first = text.front().unicode();
    if (first < u'a' || first > u'z') return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_')) return false;
    }
    return true;
}

QString randomHex16() {
    std::array<quint32, 4> words{};
    // Four 32-bit words make 16 bytes, hence 32 digits. Their byte order in memory does not
    // matter, as every bit is random.
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), qsizetype(sizeof(words)));
    return QString::fromLatin1(bytes.toHex());
}

QString sha256Hex(QByteArrayView bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The division drops the fraction, so 1999 ms gives 1.
qint64 wallSeconds() { return Clock::instance().now().toMSecsSinceEpoch() / 1000; }
qint64 wallMilliseconds() { return Clock::instance().now().toMSecsSinceEpoch(); }

bool isAbsent(const Json &object, const char *key) {
    const Json *m = pelko::json::memberOf(object, key);
    return m == nullptr || m->is_null();
}

}  // namespace scheduler
