#pragma once

// The pure rules behind the derived view cells: layout classes, column
// counts, the groups the screens show, and the per-proxy lookups (selected
// name, real node, delay, description). The cells and the list models both
// compute through these, so a row of a list and the cell for it agree.

#include "common/color/argb.h"
#include "enum/enums.h"
#include "models/clash_config/clash_config.h"
#include "models/common/delay_state.h"
#include "models/config/hot_key_action.h"
#include "models/core/params.h"
#include "models/group.h"
#include "models/state/groups_state.h"
#include "models/state/selected_proxy_state.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

using SelectedMap = QMap<QString, QString>;

namespace ViewLogic {

// At most 600: mobile; at most 840: laptop; wider, or not a number: desktop.
ViewMode viewModeFor(double width);
// b = ceil(width / 250), at least 2; one fewer for loose, one more for tight.
qint64 proxiesColumnsFor(double contentWidth, ProxiesLayout layout);

// The engine's groups with every selection taken out (group and member
// `now` empty): what the screens list, whatever the engine has selected.
QList<Group> withoutSelections(const QList<Group> &groups);
// Direct: none; global: all; rule: the groups explicitly not hidden, except
// "GLOBAL".
GroupsState groupsForMode(const QList<Group> &groups, Mode mode);
// The empty query gives `groups` itself; else each group keeps the proxies
// whose name contains the query, ignoring case, and groups left empty go.
GroupsState filterGroups(const GroupsState &groups, const QString &query);

// The given URL trimmed when not blank, else the settings' one trimmed when
// not blank, else "".
QString realTestUrl(const std::optional<QString> &testUrl, const QString &settingsTestUrl);
// The delay shown for a proxy whose selection chain ends at `real`: measured
// with the last group's own test URL when it has one, else with `testUrl`.
std::optional<qint64> delayFor(const SelectedProxyState &real, const QString &testUrl, const DelayMap &delays);
// A group member that is itself a listed group shows its type and the node
// its selection ends at ("Selector(node)"; "*" when nothing is chosen in it);
// others their type.
QString proxyDescription(const Proxy &proxy, bool isListedGroup, const QString &realProxyName);
// Whether a member of this type and name is a group of `groups`.
bool isGroupProxy(const Proxy &proxy, const QList<Group> &groups);

// The first binding of the action; else one with no key and no modifiers.
HotKeyAction hotKeyActionFor(const QList<HotKeyAction> &actions, HotAction action);
// The engine's live settings from the patch; IPv6 always off.
UpdateParams updateParamsFor(const ClashConfig &patch, RouteMode routeMode);
// The colour a scheme grows from: the given one; else the configured primary
// colour unless it is ignored; else the system's.
pelko::color::Argb seedColorFor(const std::optional<qint64> &color, bool ignoreConfig,
                                const std::optional<qint64> &primaryColor, pelko::color::Argb systemSeed);

// Groups by name for many lookups over one list (the first of a name wins, as
// a linear search would give).
class GroupIndex {
public:
    explicit GroupIndex(const QList<Group> &groups);
    [[nodiscard]] const Group *find(const QString &name) const { return _byName.value(name, nullptr); }

private:
    QHash<QString, const Group *> _byName;
};
// computeRealSelectedProxyState over an index.
SelectedProxyState realSelected(const QString &proxyName, const GroupIndex &index, const SelectedMap &selectedMap);

}  // namespace ViewLogic
