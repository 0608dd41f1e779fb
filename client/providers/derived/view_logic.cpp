/*
 * Holds the rules that turn widths, settings and group lists into what the views show, with all
 * inputs passed in by the caller. For a proxy row, realSelected walks the selections through a
 * GroupIndex, and its result feeds delayFor and proxyDescription, while realTestUrl supplies the
 * URL that delayFor falls back to.
 */
#include "providers/derived/view_logic.h"

#include "models/compute.h"
#include "common/string_ext.h"
#include "models/clash_config/tun_ext.h"
#include "models/common/group_ext.h"

#include <QSet>

#include <cmath>

using namespace Qt::StringLiterals;

namespace ViewLogic {

ViewMode viewModeFor(double width) {
    if (width <= 600) return ViewMode::mobile;
    if (width <= 840) return ViewMode::laptop;
    return ViewMode::desktop;  // also a width that is not a number
}

qint64 proxiesColumnsFor(double contentWidth, ProxiesLayout layout) {
    // A width of 900 gives 3.6, rounded up to 4: three columns for loose, four for standard, five
    // for tight. A width of 300 gives a base of 2, so loose has a single column.
    const double raw = std::ceil(contentWidth / 250);
    // The finite test must come before the cast, since converting an infinite or NaN double to an
    // integer is undefined; such widths get the base of 2.
    const qint64 base = std::isfinite(raw) && raw > 2 ? static_cast<qint64>(raw) : 2;
    switch (layout) {
    case ProxiesLayout::loose:
        return base - 1;
    case ProxiesLayout::standard:
        return base;
    case ProxiesLayout::tight:
        return base + 1;
    }
    // Reached only if layout holds a value that none of the cases names.
    return base;
}

QList<Group> withoutSelections(const QList<Group> &groups) {
    QList<Group> out;
    out.reserve(groups.size());
    for (const Group &g : groups) {
        // Built field by field from an empty Group, so a field added to Group later stays at its
        // default here until it is copied too.
        Group copy;
        copy.type = g.type;
        copy.hidden = g.hidden;
        copy.testUrl = g.testUrl;
        copy.icon = g.icon;
        copy.name = g.name;
        copy.now = QString();
        copy.all.reserve(g.all.size());
        for (const Proxy &p : g.all) copy.all.push_back(Proxy{p.name, p.type, QString()});
        out.push_back(std::move(copy));
    }
    return out;
}

GroupsState groupsForMode(const QList<Group> &groups, Mode mode) {
    switch (mode) {
    case Mode::direct:
        return {};
    case Mode::global:
        return {groups};
    case Mode::rule:
        break;
    }
    GroupsState out;
    for (const Group &g : groups)
        if (g.hidden == false && g.name != u"GLOBAL"_s) out.value.push_back(g);
    return out;
}

GroupsState filterGroups(const GroupsState &groups, const QString &query) {
    if (query.isEmpty()) return groups;
    const QString needle = query.toLower();
    GroupsState out;
    for (const Group &g : groups.value) {
        // Copies the group to keep its type, icon and other fields, then refills the members. For
        // the query "hk", a group with "HK 1" and "JP 1" keeps only "HK 1"; a match on the group's
        // own name does not count.
        Group copy = g;
        copy.all.clear();
        for (const Proxy &p : g.all)
            if (p.name.toLower().contains(needle)) copy.all.push_back(p);
        if (!copy.all.isEmpty()) out.value.push_back(std::move(copy));
    }
    return out;
}

QString realTestUrl(const std::optional<QString> &testUrl, const QString &settingsTestUrl) {
    return StringNullExt::takeFirstValid(testUrl, {settingsTestUrl});
}

std::optional<qint64> delayFor(const SelectedProxyState &real, const QString &testUrl, const DelayMap &delays) {
    // Trimmed first, so a URL made only of spaces counts as absent and the fallback is used.
    const QString own = real.testUrl.value_or(QString()).trimmed();
    const QString key = own.isEmpty() ? testUrl : own;
    const auto byUrl = delays.constFind(key);
    // Either lookup may miss, for the URL or for the proxy name under it. Both give no value,
    // which stays distinct from a stored delay of 0.
    if (byUrl == delays.constEnd()) return std::nullopt;
    const auto byName = byUrl->constFind(real.proxyName);
    if (byName == byUrl->constEnd()) return std::nullopt;
    return *byName;
}

bool isGroupProxy(const Proxy &proxy, const QList<Group> &groups) {
    static const QStringList groupTypes = GroupTypeExtension::valueList();
    // The type is tested first, which spares ordinary proxies the search by name and keeps a plain
    // proxy that shares a group's name from passing as that group.
    return groupTypes.contains(proxy.type) && GroupsExt::getGroup(groups, proxy.name) != nullptr;
}

QString proxyDescription(const Proxy &proxy, bool isListedGroup, const QString &realProxyName) {
    if (!isListedGroup) return proxy.type;
    // A walk that stays at the group itself found nothing chosen in it.
    const bool chosen = !realProxyName.isEmpty() && realProxyName != proxy.name;
    return proxy.type + u'(' + (chosen ? realProxyName : u"*"_s) + u')';
}

HotKeyAction hotKeyActionFor(const QList<HotKeyAction> &actions, HotAction action) {
    for (const HotKeyAction &a : actions)
        if (a.action == action) return a;
    return HotKeyAction{action, std::nullopt, {}};
}

UpdateParams updateParamsFor(const ClashConfig &patch, RouteMode routeMode) {
    UpdateParams p;
    p.tun = TunExt::getRealTun(patch.tun, routeMode);
    // Valid ports end at 65535, so narrowing to int loses nothing for them.
    p.mixedPort = static_cast<int>(patch.mixedPort);
    p.allowLan = patch.allowLan;
    p.findProcessMode = patch.findProcessMode;
    p.mode = patch.mode;
    p.logLevel = patch.logLevel;
    p.tcpConcurrent = patch.tcpConcurrent;
    p.externalController = patch.externalController;
    p.unifiedDelay = patch.unifiedDelay;
    p.ipv6 = false;
    return p;
}

pelko::color::Argb seedColorFor(const std::optional<qint64> &color, bool ignoreConfig,
                                const std::optional<qint64> &primaryColor, pelko::color::Argb systemSeed) {
    // A given colour wins even with ignoreConfig set, which only drops the primary colour.
    // Presence decides and not the value, so 0 is used as a colour.
    if (color) return static_cast<pelko::color::Argb>(*color);
    if (!ignoreConfig && primaryColor) return static_cast<pelko::color::Argb>(*primaryColor);
    return systemSeed;
}

// Stores pointers into the caller's list without owning it, so the list must outlive the index and
// stay unmodified; a QList that grows or detaches moves its elements.
GroupIndex::GroupIndex(const QList<Group> &groups) {
    _byName.reserve(groups.size());
    for (const Group &g : groups)
        if (!_byName.contains(g.name)) _byName.insert(g.name, &g);
}

SelectedProxyState realSelected(const QString &proxyName, const GroupIndex &index, const SelectedMap &selectedMap) {
    // The walk starts at the proxy's own name with no test URL; find answers null for a name that
    // is not a group in the index.
    return walkRealSelectedProxyState(
        SelectedProxyState{proxyName, false, std::nullopt}, [&index](const QString &name) { return index.find(name); },
        selectedMap);
}

}  // namespace ViewLogic
