#pragma once

// The sort key of one member's delay, and the delay table it comes from.

#include "common/record.h"

#include <QMap>
#include <QString>

#include <optional>

// Test URL -> proxy name -> delay (positive ms, 0 or none for no result,
// negative for a failed test).
using DelayMap = QMap<QString, QMap<QString, std::optional<qint64>>>;

struct DelayState {
    qint64 delay = 0;
    bool group = false;

#define DELAY_STATE_FIELDS(F) F(delay, "", Skip) F(group, "", Skip)
    PELKO_RECORD(DelayState, DELAY_STATE_FIELDS)
#undef DELAY_STATE_FIELDS
};

namespace DelayStateExt {
// Measured before no result before failed; then the smaller delay; then a
// state reached through a group first. Negative: a comes first.
int compareTo(const DelayState &a, const DelayState &b);
}  // namespace DelayStateExt
