#pragma once

// The check-in status as the gateway reports it, read tolerantly: the two
// flags must be readable, every figure falls back to 0.

#include "common/json.h"

#include <QString>

#include <optional>

struct DailyCheckinStatus {
    bool enabled = false;
    bool checkedInToday = false;
    qint64 streak = 0;
    qint64 periodGrantedBytes = 0;
    qint64 periodCapBytes = 0;  // 0 or less: no cap
    qint64 nextRewardBytes = 0;
    qint64 rewardBytes = 0;

    // None when the value is not an object or either flag is unreadable.
    [[nodiscard]] static std::optional<DailyCheckinStatus> tryParse(const Json &value);

    // Nothing left to claim this period: not claimed today, no next reward,
    // and a real cap (above 0) already met.
    [[nodiscard]] bool limitReached() const;

    friend bool operator==(const DailyCheckinStatus &, const DailyCheckinStatus &) = default;
};

namespace checkin {

// A boolean; a number (true unless 0); "1"/"true" or "0"/"false" in any
// letter case. Anything else, absence included, is none.
[[nodiscard]] std::optional<bool> readFlag(const Json &value);
// A number's integer part; otherwise the value's text as a decimal integer;
// 0 when absent or unreadable.
[[nodiscard]] qint64 readInteger(const Json &value);
// "" below one byte, whole megabytes below 1 GiB, else gigabytes with one
// decimal unless whole.
[[nodiscard]] QString formatReward(qint64 bytes);

}  // namespace checkin
