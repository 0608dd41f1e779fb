/*
 * Answers which node is in use, whether an automatic group is chosen, which nodes are candidates
 * and what transport a node has. Each call reads the groups afresh and stores nothing.
 * currentFlowNode logs exceptions and answers none, while the other functions catch nothing
 * themselves.
 */
#include "manager/connect_flow/flow_node_reads.h"

#include "common/caught.h"
#include "models/locked_node.h"
#include "manager/connect_flow/flow_roles.h"
#include "manager/start/global_selection.h"

using namespace Qt::StringLiterals;

// The selected map goes before the group's own now value, and a URLTest group is followed one
// level down: main set to "Auto", whose now is "n1", gives "n1".
std::optional<QString> currentFlowNode(const FlowNodes &nodes) {
    try {
        const QList<Group> groups = nodes.groups();
        if (groups.isEmpty()) return std::nullopt;
        const Group *main = primarySelectorGroup(groups);
        if (!main) main = &groups.first();
        QString node = nodes.selectedMap().value(main->name);
        if (node.isEmpty()) node = main->now.value_or(QString());
        for (const Group &g : groups) {
            if (g.type == GroupType::URLTest && g.name == node) {
                node = g.now.value_or(QString());
                break;
            }
        }
        if (node.isEmpty()) return std::nullopt;
        return node;
    } catch (...) {
        logCaught(u"[connect-flow] current node"_s);
        return std::nullopt;
    }
}

std::optional<QString> selectedAutoGroup(const FlowNodes &nodes) {
    const QList<Group> groups = nodes.groups();
    const Group *main = primarySelectorGroup(groups);
    if (!main) return std::nullopt;
    // Unlike currentFlowNode, this stops at the group and does not resolve its member.
    const QString target = primaryTargetOf(*main, nodes.selectedMap());
    for (const Group &g : groups)
        if (g.type == GroupType::URLTest && g.name == target) return g.name;
    return std::nullopt;
}

QStringList flowCandidateNames(const FlowNodes &nodes, bool excludeCurrent) {
    // The same list the smart switch and the pin check use.
    return mainGroupCandidateNames(nodes.groups(), excludeCurrent ? currentFlowNode(nodes) : std::nullopt);
}

QString flowTransportOf(const FlowNodes &nodes, const QString &node) {
    // The first group member with this name decides the transport.
    for (const Group &group : nodes.groups())
        for (const Proxy &member : group.all)
            if (member.name == node) return nodeTransportName(transportOfProxyType(member.type));
    return nodeTransportName(NodeTransport::unknown);
}
