/*
 * Sorts the members of groups and works out the delay each member is judged by. A member may
 * itself be a group, so its delay is found by walking the selections down to the proxy in use,
 * then looking that name up under the test URL that applies there. Sorting by delay runs this walk
 * once for each member. The inputs are never changed; results are returned as new values.
 */
#include "models/compute.h"

#include "models/common/group_ext.h"

#include <QSet>

#include <algorithm>

namespace {
// The first of the two that holds something after trimming, else "".
QString takeFirstValid(const std::optional<QString> &first, const QString &second) {
    // A text of blanks counts as missing, so " " falls through to the second.
    if (first) {
        const QString t = first->trimmed();
        if (!t.isEmpty()) return t;
    }
    return second.trimmed();
}

// Taken by value, so the sort works on a copy. Names compare by character code: "B" comes before
// "a".
QList<Proxy> sortOfName(QList<Proxy> proxies) {
    std::sort(proxies.begin(), proxies.end(), [](const Proxy &a, const Proxy &b) { return a.name < b.name; });
    return proxies;
}

QList<Proxy> sortOfDelay(const QList<Group> &groups, QList<Proxy> proxies, const DelayMap &delayMap,
                         const SelectedMap &selectedMap, const QString &testUrl) {
    // Inputs are immutable for the whole sort, so each member's key is
    // computed once rather than on every comparison; the order is the same.
    QList<std::pair<DelayState, qsizetype>> keys;
    keys.reserve(proxies.size());
    for (qsizetype i = 0; i < proxies.size(); ++i)
        keys.push_back({computeProxyDelayState(proxies.at(i).name, testUrl, groups, selectedMap, delayMap), i});
    // std::sort promises no order between members whose keys compare equal.
    std::sort(keys.begin(), keys.end(),
              [](const auto &a, const auto &b) { return DelayStateExt::compareTo(a.first, b.first) < 0; });
    QList<Proxy> out;
    out.reserve(proxies.size());
    // Each index occurs once among the keys, so no proxy is moved from twice.
    for (const auto &k : keys) out.push_back(std::move(proxies[k.second]));
    return out;
}
}  // namespace

QList<Group> computeSort(const QList<Group> &groups, ProxiesSortType sortType, const DelayMap &delayMap,
                         const SelectedMap &selectedMap, const QString &defaultTestUrl) {
    QList<Group> out;
    out.reserve(groups.size());
    for (const Group &group : groups) {
        Group copy = group;
        switch (sortType) {
        case ProxiesSortType::none:
            break;
        case ProxiesSortType::delay:
            // The walk uses the original groups, not the copies being built, so the result does
            // not depend on which groups are already sorted.
            copy.all =
                sortOfDelay(groups, group.all, delayMap, selectedMap, takeFirstValid(group.testUrl, defaultTestUrl));
            break;
        case ProxiesSortType::name:
            copy.all = sortOfName(group.all);
            break;
        }
        out.push_back(std::move(copy));
    }
    return out;
}

// Goes one selection deeper on each round. With A set to B and B set to node1, the names run A, B,
// node1, and the walk ends as no group is called node1. The state then holds node1 and the test
// URL of B.
SelectedProxyState walkRealSelectedProxyState(SelectedProxyState s,
                                              const std::function<const Group *(const QString &)> &findGroup,
                                              const SelectedMap &selectedMap) {
    QSet<QString> entered;
    while (true) {
        if (s.proxyName.isEmpty()) return s;
        const Group *g = findGroup(s.proxyName);
        s.group = true;
        if (g == nullptr) return s;
        // A selection that comes back to a group already entered would loop
        // for ever; the walk ends at the first repeat.
        if (entered.contains(g->name)) return s;
        // For A and B selecting each other, the walk ends on A again, carrying the test URL of B.
        entered.insert(g->name);
        const QString selected = GroupExt::getCurrentSelectedName(*g, selectedMap.value(s.proxyName));
        // A group with nothing selected is itself the end of the walk.
        if (selected.isEmpty()) return s;
        s.proxyName = selected;
        // Overwritten on every step, even with none, so only the innermost group's URL counts and
        // an outer group's is not inherited.
        s.testUrl = g->testUrl;
    }
}

SelectedProxyState getRealSelectedProxyState(const SelectedProxyState &start, const QList<Group> &groups,
                                             const SelectedMap &selectedMap) {
    return walkRealSelectedProxyState(
        start, [&groups](const QString &name) { return GroupsExt::getGroup(groups, name); }, selectedMap);
}

SelectedProxyState computeRealSelectedProxyState(const QString &proxyName, const QList<Group> &groups,
                                                 const SelectedMap &selectedMap) {
    return getRealSelectedProxyState(SelectedProxyState{proxyName, false, std::nullopt}, groups, selectedMap);
}

DelayState computeProxyDelayState(const QString &proxyName, const QString &testUrl, const QList<Group> &groups,
                                  const SelectedMap &selectedMap, const DelayMap &delayMap) {
    const SelectedProxyState state = computeRealSelectedProxyState(proxyName, groups, selectedMap);
    // The URL picks the delay table, so it must be the one found by the walk; the caller's serves
    // only when that is missing or blank.
    const QString url = takeFirstValid(state.testUrl, testUrl);
    qint64 delay = 0;
    const auto byUrl = delayMap.constFind(url);
    if (byUrl != delayMap.constEnd()) {
        const auto byName = byUrl->constFind(state.proxyName);
        // An unknown URL, an unknown name and a stored none all end as 0, which sorts after
        // measured delays and before failed ones.
        if (byName != byUrl->constEnd()) delay = byName->value_or(0);
    }
    return DelayState{delay, state.group};
}
