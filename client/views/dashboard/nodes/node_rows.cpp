#include "views/dashboard/nodes/node_rows.h"

#include "models/locked_node.h"
#include "manager/scheduler/node_ranking.h"

using namespace Qt::StringLiterals;

namespace {

bool isAutoMember(const Proxy &p) { return p.type == u"URLTest"_s; }

QString resolveAuto(const QString &name, const QList<Group> &engineGroups, const DelayOf &delayOf) {
    const auto group = groupNamed(engineGroups, name);
    if (!group) return {};
    if (group->now && !group->now->isEmpty()) return *group->now;
    return lowestDelayNode(*group, engineGroups, delayOf).value_or(QString());
}

}  // namespace

QMap<QString, QString> resolvedAutoRows(const NodeListInputs &in, const DelayOf &delayOf) {
    QMap<QString, QString> out;
    if (in.region != u"All"_s) return out;
    const QStringList logical = logicalNodeGroupNames(in.engineGroups);
    for (const auto &g : in.groups) {
        for (const auto &m : g.all) {
            if (isAutoMember(m) && isUserSelectableProxy(m, logical))
                out.insert(m.name, resolveAuto(m.name, in.engineGroups, delayOf));
        }
    }
    return out;
}

QList<NodeRow> buildNodeRows(const NodeListInputs &in, const NodeRankPorts &ports) {
    // Over every group the engine reports: the listed groups alone never name
    // a logical node, and its route-entry wrappers would go unlisted.
    const QStringList logical = logicalNodeGroupNames(in.engineGroups);
    const bool all = in.region == u"All"_s;
    const bool hasPin = !in.pinned.isEmpty();
    QList<NodeRow> rows;
    qsizetype members = 0;
    for (const auto &g : in.groups) members += g.all.size();
    rows.reserve(members);
    for (const auto &g : in.groups) {
        // The members are pointed at, not copied: with thousands of nodes the
        // copies' reference counts, spread over the heap, were most of the cost.
        QList<const Proxy *> autos;
        QList<const Proxy *> regional;
        regional.reserve(g.all.size());
        for (const auto &m : g.all) {
            if (!isUserSelectableProxy(m, logical)) continue;
            if (isAutoMember(m)) autos.append(&m);
            else if (all || regionMatches(m.name, in.region)) regional.append(&m);
        }
        const QList<const Proxy *> ranked = rankNodeListForDisplay<const Proxy *>(
            regional, [](const Proxy *p) { return p->name; }, ports.delayOf, ports.recordOf, ports.isAvoided,
            ports.weightOf, in.pinned);
        if (ranked.isEmpty() && !all) continue;
        // The listed groups carry no selection of their own (the current
        // mode's list holds an empty one) and a profile that never had a
        // pick stores none: the engine's group of that name has it then, as
        // the selector card reads it. An empty text is no selection.
        const std::optional<Group> engineGroup = groupNamed(in.engineGroups, g.name);
        QString selected = in.selectedMap.value(g.name);
        if (selected.isEmpty()) selected = g.now.value_or(QString());
        if (selected.isEmpty() && engineGroup) selected = engineGroup->now.value_or(QString());
        const qsizetype cardStart = rows.size();
        if (all) {
            for (const Proxy *a : autos) {
                NodeRow r;
                r.kind = NodeRowKind::autoSelect;
                r.groupName = g.name;
                r.title = a->name;
                const QString resolved = resolveAuto(a->name, in.engineGroups, ports.delayOf);
                r.via = hasPin ? QString() : resolved;
                r.selected = a->name == selected && !hasPin;
                r.dimmed = hasPin;
                rows.append(std::move(r));
            }
        }
        bool anyBlocked = false;
        for (const Proxy *n : ranked) {
            NodeRow r;
            r.groupName = g.name;
            r.title = n->name;
            r.subtitle = nodeSubtitleType(*n, in.engineGroups);
            const auto record = ports.recordOf ? ports.recordOf(n->name) : std::nullopt;
            r.blocked = record && !record->success;
            r.selected = n->name == selected;
            r.pinned = hasPin && n->name == in.pinned;
            r.dimmed = r.blocked;
            anyBlocked = anyBlocked || r.blocked;
            rows.append(std::move(r));
        }
        if (rows.size() == cardStart) continue;
        rows[cardStart].first = true;
        rows[cardStart].groupTitle = in.groups.size() > 1;
        rows.last().last = true;
        rows.last().blockedLegend = anyBlocked;
    }
    return rows;
}
