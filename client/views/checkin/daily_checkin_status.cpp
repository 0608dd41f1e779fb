/*
 * Turns the gateway's JSON into a status record whose fields go through the tolerant readers
 * readFlag() and readInteger(), and a byte count into a short label.
 */
#include "views/checkin/daily_checkin_status.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace checkin {

std::optional<bool> readFlag(const Json &value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0.0;
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>()).toLower();
        if (text == u"1"_s || text == u"true"_s) return true;
        if (text == u"0"_s || text == u"false"_s) return false;
    }
    return std::nullopt;
}

qint64 readInteger(const Json &value) {
    if (value.is_number_integer()) {
        // An unsigned value also counts as an integer, so it is split off here and capped:
        // 18446744073709551615 gives 9223372036854775807 and not a negative number.
        if (value.is_number_unsigned()) {
            const auto n = value.get<quint64>();
            return n > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(n);
        }
        return value.get<qint64>();
    }
    if (value.is_number_float()) {
        // Truncation goes towards zero, 12.9 to 12 and -12.9 to -12. The bound tested next lies
        // just under 2^63, so the final cast cannot overflow.
        const double d = std::trunc(value.get<double>());
        // Beyond what a count of bytes can be: taken as unreadable.
        if (!std::isfinite(d) || std::abs(d) >= 9.2e18) return 0;
        return qint64(d);
    }
    if (value.is_null()) return 0;
    // Strings are read as digits and other types through their JSON text: "42" gives 42, while
    // "12.5" and true give 0.
    const QString text =
        value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
    bool ok = false;
    const qint64 n = text.toLongLong(&ok, 10);
    return ok ? n : 0;
}

QString formatReward(qint64 bytes) {
    constexpr qint64 kMiB = 1024 * 1024;
    constexpr qint64 kGiB = 1024 * kMiB;
    if (bytes < 1) return {};
    if (bytes < kGiB) return QString::number(std::llround(double(bytes) / double(kMiB))) + u" MB"_s;
    const double g = double(bytes) / double(kGiB);
    // 1.5 GiB (1610612736) gives "1.5 GB" and 2 GiB gives "2 GB".
    const QString figure = g == std::floor(g) ? QString::number(qint64(g)) : QString::number(g, 'f', 1);
    return figure + u" GB"_s;
}

}  // namespace checkin

std::optional<DailyCheckinStatus> DailyCheckinStatus::tryParse(const Json &value) {
    if (!value.is_object()) return std::nullopt;
    // A missing key becomes null, which readFlag() rejects and readInteger() takes as 0.
    const auto at = [&value](const char *key) { return value.contains(key) ? value.at(key) : Json(); };
    const std::optional<bool> enabled = checkin::readFlag(at("enabled"));
    const std::optional<bool> today = checkin::readFlag(at("checked_in_today"));
    if (!enabled || !today) return std::nullopt;
    DailyCheckinStatus s;
    s.enabled = *enabled;
    s.checkedInToday = *today;
    s.streak = checkin::readInteger(at("streak"));
    s.periodGrantedBytes = checkin::readInteger(at("period_granted_bytes"));
    s.periodCapBytes = checkin::readInteger(at("period_cap_bytes"));
    s.nextRewardBytes = checkin::readInteger(at("next_reward_bytes"));
    s.rewardBytes = checkin::readInteger(at("reward_bytes"));
    return s;
}

bool DailyCheckinStatus::limitReached() const {
    // With 1000 granted of a cap of 1000 and no next reward this is true, but false once today is
    // claimed, so the claimed texts take over.
    return !checkedInToday && nextRewardBytes < 1 && periodCapBytes > 0 && periodGrantedBytes >= periodCapBytes;
}
