#pragma once

// One card of the profiles grid as the view reads it.

#include "common/record.h"
#include "models/profile/profile.h"

#include <QString>

class AgeTexts;

struct ProfileRow {
    qint64 id = 0;
    QString label;
    bool subscription = false;
    bool current = false;
    bool busy = false;
    // The age of the last update; "" when it was never updated.
    QString age;
    // The share of the traffic used (may pass 1), or -1: no usage to show.
    double usage = -1;
    // "1.5GB / 100GB · 2027-01-01"; "" with no usage to show.
    QString usageText;

// clang-format off
#define PROFILE_ROW_FIELDS(F)                                                                                   \
    F(id, "id", Skip) F(label, "label", Skip) F(subscription, "subscription", Skip) F(current, "current", Skip) \
    F(busy, "busy", Skip) F(age, "age", Skip) F(usage, "usage", Skip) F(usageText, "usageText", Skip)
    // clang-format on
    PELKO_RECORD(ProfileRow, PROFILE_ROW_FIELDS)
#undef PROFILE_ROW_FIELDS

    // `infiniteTime` is the text for a subscription that never expires.
    [[nodiscard]] static ProfileRow of(const Profile &profile, const std::optional<qint64> &currentId, bool busy,
                                       const AgeTexts &ages, const QString &infiniteTime);
};
