#pragma once

// Pure group computations: the member order of every group, the proxy a
// selection really ends at through nested groups, and a member's delay.

#include "enum/enums.h"
#include "models/common/delay_state.h"
#include "models/group.h"
#include "models/state/selected_proxy_state.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>

using SelectedMap = QMap<QString, QString>;

// One copy of every group, in the same order, its members ordered by sortType.
QList<Group> computeSort(const QList<Group> &groups, ProxiesSortType sortType, const DelayMap &delayMap,
                         const SelectedMap &selectedMap, const QString &defaultTestUrl);

// Follows proxyName through the groups' selections. A chain of selections that
// leads back to a group already entered stops there.
SelectedProxyState computeRealSelectedProxyState(const QString &proxyName, const QList<Group> &groups,
                                                 const SelectedMap &selectedMap);
SelectedProxyState getRealSelectedProxyState(const SelectedProxyState &state, const QList<Group> &groups,
                                             const SelectedMap &selectedMap);
// The same walk over any lookup of a group by name (null when there is none),
// for callers that keep the groups hashed.
SelectedProxyState walkRealSelectedProxyState(SelectedProxyState state,
                                              const std::function<const Group *(const QString &)> &findGroup,
                                              const SelectedMap &selectedMap);

DelayState computeProxyDelayState(const QString &proxyName, const QString &testUrl, const QList<Group> &groups,
                                  const SelectedMap &selectedMap, const DelayMap &delayMap);
