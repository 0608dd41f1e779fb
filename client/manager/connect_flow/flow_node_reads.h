#pragma once

// What the connect flow reads out of the node groups: the node in use, the
// auto group behind the main group, the candidates of a switch and a node's
// transport.

#include <QString>
#include <QStringList>

#include <optional>

class FlowNodes;

// The node the main group uses now (through an auto group, its pick); none
// before the groups are known.
[[nodiscard]] std::optional<QString> currentFlowNode(const FlowNodes &nodes);
// The auto group the main group is set to; none when it is set to a node.
[[nodiscard]] std::optional<QString> selectedAutoGroup(const FlowNodes &nodes);
// The main group's pickable nodes (logical nodes are, information lines are
// not), without the current one when asked.
[[nodiscard]] QStringList flowCandidateNames(const FlowNodes &nodes, bool excludeCurrent);
// "udp", "tcp" or "unknown", from the type the groups give the node.
[[nodiscard]] QString flowTransportOf(const FlowNodes &nodes, const QString &node);
