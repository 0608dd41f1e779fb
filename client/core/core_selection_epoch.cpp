/*
 * Builds the staleness check on shared counters, which keep it usable after the epoch object is
 * gone.
 */
#include "core/core_selection_epoch.h"

std::function<bool()> CoreSelectionEpoch::capture() const {
    const long long generation = _counters->generation;
    const bool idle = _counters->pending == 0;
    return [counters = _counters, generation, idle] {
        // A finished replacement leaves pending at 0 again but generation two higher, say 4 to 6.
        return idle && counters->pending == 0 && counters->generation == generation;
    };
}
