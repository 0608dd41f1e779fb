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
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), qsizetype(sizeof(words)));
    return QString::fromLatin1(bytes.toHex());
}

QString sha256Hex(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

qint64 wallSeconds() { return Clock::instance().now().toMSecsSinceEpoch() / 1000; }
qint64 wallMilliseconds() { return Clock::instance().now().toMSecsSinceEpoch(); }

std::optional<qint64> integerOf(const Json &value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const auto u = value.get<std::uint64_t>();
            if (u > std::uint64_t(std::numeric_limits<qint64>::max())) return std::nullopt;
            return qint64(u);
        }
        return value.get<qint64>();
    }
    return std::nullopt;
}

std::optional<QString> textOf(const Json &value) {
    if (!value.is_string()) return std::nullopt;
    return QString::fromStdString(value.get<std::string>());
}

const Json *member(const Json &object, const char *key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool isAbsent(const Json &object, const char *key) {
    const Json *m = member(object, key);
    return m == nullptr || m->is_null();
}

}  // namespace scheduler
