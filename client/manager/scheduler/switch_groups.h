#pragma once

// The engine's groups as a move of the main selection sees them: which group
// is the main one, the automatic group it may select, the node it is on, and
// the type of every member (what a probe of it goes over).

#include "models/group.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// The engine's groups as the main selector sees them.
namespace switch_groups {
// The first Selector not named "GLOBAL", else the first group; none without groups.
[[nodiscard]] const Group *mainGroup(const QList<Group> &groups);
// The URLTest group the main group selects, if any.
[[nodiscard]] std::optional<QString> autoGroupName(const QList<Group> &groups, const QMap<QString, QString> &selected);
// The main group's selection, or the member the automatic group it selects is on.
[[nodiscard]] QString currentNode(const QList<Group> &groups, const QMap<QString, QString> &selected);
// Every member name of every group to its type; the first occurrence wins.
[[nodiscard]] QHash<QString, QString> candidateTypes(const QList<Group> &groups);
}  // namespace switch_groups
