/*
 * Sorts nodes into tiers, lowest first, and settles ties field by field.
 */
#include "manager/scheduler/node_ranking.h"

namespace node_ranking {

int tierOf(bool pinned, std::optional<qint64> delay, const std::optional<NodeProbeRecord> &record, bool avoided) {
    if (pinned) return 0;
    // A failed delay test outweighs even a successful record.
    if (delay && *delay < 0) return 5;
    if (record && !record->success) return 5;
    // Checked before avoidance, so a node with a successful record keeps its place.
    if (record && record->success) return 1;
    if (avoided) return 4;
    if (delay && *delay > 0) return 2;
    return 3;
}

bool displayBefore(const DisplayKey &a, const DisplayKey &b) {
    if (a.tier != b.tier) return a.tier < b.tier;
    if (a.tier == 1 && a.recordLatency != b.recordLatency) return a.recordLatency < b.recordLatency;
    if (a.weight != b.weight) return a.weight > b.weight;
    if (a.delay != b.delay) return a.delay < b.delay;
    // Distinct indexes leave no ties, so the unstable sort still gives a repeatable order.
    return a.index < b.index;
}

}  // namespace node_ranking
