#pragma once

// What the profiles page shows: every profile in its order, which one is
// current, and how many card columns fit.

#include "common/record.h"
#include "models/profile/profile.h"

#include <QList>

#include <optional>

struct ProfilesState {
    QList<Profile> profiles;
    std::optional<qint64> currentProfileId;
    qint64 columns = 1;

    // Cards are at least 280 wide; a narrow page still shows one column.
    [[nodiscard]] static qint64 columnsFor(double contentWidth) {
        const auto n = contentWidth > 0 ? static_cast<qint64>(contentWidth / 280.0) : 0;
        return n < 1 ? 1 : n;
    }

#define PROFILES_STATE_FIELDS(F) F(profiles, "", Skip) F(currentProfileId, "", Skip) F(columns, "", Skip)
    PELKO_RECORD(ProfilesState, PROFILES_STATE_FIELDS)
#undef PROFILES_STATE_FIELDS
};
