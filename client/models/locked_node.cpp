/*
 * Decides which proxy names may be offered for pinning and when a pin has lost its node. Selector
 * groups holding a route entry count as one logical node, so their names are collected first and
 * then exempt those groups from the type rule that turns other selectors away. Names are compared
 * as plain texts throughout.
 */
#include "models/locked_node.h"

#include "models/common/group_ext.h"

namespace {
const QString kGlobal = QStringLiteral("GLOBAL");
const QString kSelector = QStringLiteral("Selector");

bool isRouteEntry(const QString &name) { return name.startsWith(kRouteEntryPrefix); }

bool holdsRouteEntry(const Group &g) {
    return std::any_of(g.all.begin(), g.all.end(), [](const Proxy &p) { return isRouteEntry(p.name); });
}
}  // namespace

const QStringList &builtInProxyNames() {
    static const QStringList names{QStringLiteral("DIRECT"),      QStringLiteral("REJECT"),
                                   QStringLiteral("REJECT-DROP"), QStringLiteral("PASS"),
                                   QStringLiteral("COMPATIBLE"),  kGlobal};
    return names;
}

const QStringList &nonSelectableProxyTypes() {
    static const QStringList types{QStringLiteral("Fallback"),    kSelector,
                                   QStringLiteral("LoadBalance"), QStringLiteral("Relay"),
                                   QStringLiteral("Direct"),      QStringLiteral("Reject")};
    return types;
}

bool isInfoNode(const QString &name) {
    // Matched anywhere in the name, so "剩余流量: 10G" counts as a fact and not as a node.
    static const QStringList words{QStringLiteral("剩余流量"), QStringLiteral("距离下次重置"),
                                   QStringLiteral("套餐到期"), QStringLiteral("到期"),
                                   QStringLiteral("流量重置"), QStringLiteral("套餐")};
    return std::any_of(words.begin(), words.end(), [&](const QString &w) { return name.contains(w); });
}

// The order matters: a logical group is itself of type "Selector", so its name must be accepted
// before the type list would refuse it. Built-in names are compared in upper case, so "direct" is
// refused too; types must match exactly.
bool isUserSelectableProxy(const Proxy &proxy, const QStringList &logicalNodeGroupNames) {
    if (isInfoNode(proxy.name)) return false;
    if (isRouteEntry(proxy.name)) return false;
    if (logicalNodeGroupNames.contains(proxy.name)) return true;
    if (builtInProxyNames().contains(proxy.name.toUpper())) return false;
    return !nonSelectableProxyTypes().contains(proxy.type);
}

QStringList logicalNodeGroupNames(const QList<Group> &groups) {
    QStringList out;
    for (const Group &g : groups) {
        if (g.type != GroupType::Selector || g.name == kGlobal || !holdsRouteEntry(g)) continue;
        if (!out.contains(g.name)) out.push_back(g.name);
    }
    return out;
}

QStringList mainGroupCandidateNames(const QList<Group> &groups, const std::optional<QString> &excludeCurrent) {
    // The main group is the first selector in list order other than "GLOBAL"; without one there
    // are no candidates.
    const auto main = std::find_if(groups.begin(), groups.end(),
                                   [](const Group &g) { return g.type == GroupType::Selector && g.name != kGlobal; });
    if (main == groups.end()) return {};
    const QStringList logical = logicalNodeGroupNames(groups);
    QStringList out;
    for (const Proxy &p : main->all) {
        if (!isUserSelectableProxy(p, logical)) continue;
        // "URLTest" is not in the non-selectable types, so such members pass the check above and
        // are dropped here.
        if (p.type == u"URLTest") continue;
        if (excludeCurrent && p.name == *excludeCurrent) continue;
        out.push_back(p.name);
    }
    return out;
}

bool shouldClearLockedNode(const QStringList &candidateNames, const QString &lockedNode) {
    // An empty candidate list proves nothing about the node, so the pin stays: "C" is cleared
    // against {"A", "B"} but kept against {}.
    return !lockedNode.isEmpty() && !candidateNames.isEmpty() && !candidateNames.contains(lockedNode);
}

// A logical node would show as "Selector", so the type of its first route entry is given instead,
// for example "Shadowsocks". An unknown group or one without route entries keeps its own type.
QString nodeSubtitleType(const Proxy &proxy, const QList<Group> &groups) {
    if (proxy.type != kSelector) return proxy.type;
    const Group *g = GroupsExt::getGroup(groups, proxy.name);
    if (g == nullptr) return proxy.type;
    for (const Proxy &m : g->all)
        if (isRouteEntry(m.name)) return m.type;
    return proxy.type;
}
