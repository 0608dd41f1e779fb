#pragma once

// Orders a node list for the screens: the pinned node, nodes known to carry
// data (fastest first), nodes with a good delay test, untested nodes, nodes the
// scheduler asks to avoid, and nodes known to fail. Within a tier the weight
// decides, then the delay, then the list's own order. Changes nothing.

#include "manager/scheduler/smart_select.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace node_ranking {

inline constexpr qint64 kUntestedDelay = qint64(1) << 30;

struct DisplayKey {
    int tier = 3;
    qint64 recordLatency = 0;
    double weight = 0;
    qint64 delay = kUntestedDelay;
    qsizetype index = 0;
};

[[nodiscard]] int tierOf(bool pinned, std::optional<qint64> delay, const std::optional<NodeProbeRecord> &record,
                         bool avoided);
[[nodiscard]] bool displayBefore(const DisplayKey &a, const DisplayKey &b);

}  // namespace node_ranking

template <class T>
[[nodiscard]] QList<T> rankNodeListForDisplay(const QList<T> &items, const std::function<QString(const T &)> &nameOf,
                                              const std::function<std::optional<qint64>(const QString &)> &delayOf,
                                              const RecordLookup &recordOf, const AvoidTest &isAvoided,
                                              const WeightLookup &weightOf, const QString &pinned) {
    using namespace node_ranking;
    std::vector<DisplayKey> keys;
    keys.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString name = nameOf(items.at(i));
        const std::optional<NodeProbeRecord> record = recordOf ? recordOf(name) : std::nullopt;
        const std::optional<qint64> delay = delayOf ? delayOf(name) : std::nullopt;
        DisplayKey key;
        key.tier = tierOf(!pinned.isEmpty() && pinned == name, delay, record, isAvoided && isAvoided(name));
        key.recordLatency = record ? record->latency : 0;
        key.weight = (weightOf ? weightOf(name) : std::nullopt).value_or(0);
        key.delay = delay && *delay > 0 ? *delay : kUntestedDelay;
        key.index = i;
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end(), displayBefore);
    QList<T> out;
    out.reserve(items.size());
    for (const auto &k : keys) out.append(items.at(k.index));
    return out;
}
