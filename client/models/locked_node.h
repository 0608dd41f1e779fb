#pragma once

// Rules on node names: which entries a user may pick, which group is the main
// node group, and when a pinned node must be dropped.

#include "models/group.h"

#include <QList>
#include <QString>
#include <QStringList>

// The engine's built-in outbounds and its global group, upper case.
const QStringList &builtInProxyNames();
// Member types never offered by type alone.
const QStringList &nonSelectableProxyTypes();
// The prefix of the route entries of one logical node.
inline constexpr QStringView kRouteEntryPrefix = u"__wr:";

// Subscription facts that providers list as fake nodes.
bool isInfoNode(const QString &name);
bool isUserSelectableProxy(const Proxy &proxy, const QStringList &logicalNodeGroupNames);
// Selector groups (not "GLOBAL") holding a route entry, in group order.
QStringList logicalNodeGroupNames(const QList<Group> &groups);
QStringList mainGroupCandidateNames(const QList<Group> &groups, const std::optional<QString> &excludeCurrent = {});
bool shouldClearLockedNode(const QStringList &candidateNames, const QString &lockedNode);
QString nodeSubtitleType(const Proxy &proxy, const QList<Group> &groups);
