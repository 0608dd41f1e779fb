/*
 * Answers questions about a list of groups and a map of chosen names, keeping no state of its own.
 * autoGroupName and currentNode both start from mainGroup and resolve its selection the same way,
 * so they agree on which automatic group is in use.
 */
#include "manager/scheduler/switch_groups.h"

using namespace Qt::StringLiterals;

namespace switch_groups {

const Group *mainGroup(const QList<Group> &groups) {
    for (const Group &g : groups)
        if (g.type == GroupType::Selector && g.name != u"GLOBAL"_s) return &g;
    return groups.isEmpty() ? nullptr : &groups.first();
}

namespace {
// The map takes precedence over the `now` stored in the group, which may be older or absent.
QString selectionOf(const Group &g, const QMap<QString, QString> &selected) {
    if (selected.contains(g.name)) return selected.value(g.name);
    return g.now.value_or(QString());
}
const Group *urlTestGroup(const QList<Group> &groups, const QString &name) {
    for (const Group &g : groups)
        if (g.type == GroupType::URLTest && g.name == name) return &g;
    return nullptr;
}
}  // namespace

std::optional<QString> autoGroupName(const QList<Group> &groups, const QMap<QString, QString> &selected) {
    const Group *main = mainGroup(groups);
    if (main == nullptr) return std::nullopt;
    const Group *automatic = urlTestGroup(groups, selectionOf(*main, selected));
    if (automatic == nullptr) return std::nullopt;
    return automatic->name;
}

QString currentNode(const QList<Group> &groups, const QMap<QString, QString> &selected) {
    const Group *main = mainGroup(groups);
    if (main == nullptr) return {};
    const QString selection = selectionOf(*main, selected);
    // A selection that names no URLTest group is returned as it is, even if it names a group of
    // another type.
    if (const Group *automatic = urlTestGroup(groups, selection)) return selectionOf(*automatic, selected);
    return selection;
}

QHash<QString, QString> candidateTypes(const QList<Group> &groups) {
    QHash<QString, QString> types;
    for (const Group &g : groups)
        for (const Proxy &p : g.all)
            if (!types.contains(p.name)) types.insert(p.name, p.type);
    return types;
}

}  // namespace switch_groups
