#include "manager/connect_flow/route_failover.h"

#include "manager/connect_flow/connect_flow_manager.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QRegularExpression &reType() {
    static const QRegularExpression re(u"^[a-z0-9]+$"_s);
    return re;
}
const QRegularExpression &reId() {
    static const QRegularExpression re(u"^[0-9]+$"_s);
    return re;
}
const QRegularExpression &reKey() {
    static const QRegularExpression re(u"^[a-z0-9-]+$"_s);
    return re;
}

}  // namespace

bool WrRouteName::isInternal(const QString &name) { return name.startsWith(u"__wr:"_s); }

std::optional<WrRouteName> WrRouteName::decode(const QString &name) {
    if (!isInternal(name)) return std::nullopt;
    const QStringList parts = name.mid(5).split(u':');
    if (parts.size() != 3) return std::nullopt;
    if (!reType().match(parts[0]).hasMatch() || !reId().match(parts[1]).hasMatch() ||
        !reKey().match(parts[2]).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 id = parts[1].toLongLong(&ok);
    if (!ok || id <= 0) return std::nullopt;
    return WrRouteName{parts[0], id, parts[2]};
}

QStringList siblingRouteEntries(const QString &current, const QStringList &entries, const QSet<QString> &tried) {
    const auto self = WrRouteName::decode(current);
    if (!self) return {};
    QStringList out;
    for (const QString &name : entries) {
        if (name == current || tried.contains(name)) continue;
        const auto other = WrRouteName::decode(name);
        if (other && other->isSiblingOf(*self)) out.append(name);
    }
    return out;
}

// The connect-flow manager's part: moving a failed logical node onto a sibling entry.

QCoro::Task<bool> ConnectFlowManager::_maybeRouteFailover(int token, ConnectFailReason reason,
                                                          std::optional<QString> node) {
    const auto alive = _alive;
    if (!_host.smartSwitchNode() || _host.switchingSuspended() || !_host.lockedNode().isEmpty()) co_return false;
    if (_routeHops >= kMaxRouteHops) {
        log(u"[route-failover] reached max 3 this session, leaving to cross-node"_s);
        co_return false;
    }
    if (!node || node->isEmpty()) co_return false;
    const QList<Group> groups = _host.groups();
    const auto group = std::find_if(groups.cbegin(), groups.cend(), [&](const Group &g) { return g.name == *node; });
    if (group == groups.cend() || group->type != GroupType::Selector) co_return false;
    QStringList entries;
    for (const Proxy &p : group->all)
        if (WrRouteName::isInternal(p.name)) entries.append(p.name);
    if (entries.size() < 2) co_return false;
    QString current = _host.selectedMap().value(group->name);
    if (current.isEmpty()) current = group->now.value_or(QString());
    if (current.isEmpty()) co_return false;
    const QStringList candidates = siblingRouteEntries(current, entries, _routeTried);
    if (candidates.isEmpty()) co_return false;
    auto awaited28 = _host.pickBest(candidates, _routeTried);
    const RoutePick pick = co_await awaited28;
    if (!*alive || stale(token)) co_return false;
    std::optional<QString> choice = pick.verified;
    const bool verified = choice.has_value();
    if (!choice && pick.fallback) {
        const auto fresh = _host.freshRecord(*pick.fallback);
        if (!fresh || *fresh) choice = pick.fallback;
    }
    if (!choice) {
        log(u"[route-failover] no usable sibling entry for \""_s + *node + u"\", leaving to cross-node"_s);
        co_return false;
    }
    _routeTried.insert(current);
    _routeTried.insert(*choice);
    ++_routeHops;
    const auto keyOf = [](const QString &name) {
        const auto d = WrRouteName::decode(name);
        return d ? d->key : name;
    };
    const QString fromKey = keyOf(current);
    const QString toKey = keyOf(*choice);
    log(u"[route-failover] \""_s + *node + u"\" entry \""_s + fromKey + u"\" → \""_s + toKey + u"\" (verified="_s +
        (verified ? u"true"_s : u"false"_s) + u"), "_s + QString::number(_routeHops) + u"/3"_s);
    const QString groupName = group->name;
    auto awaited29 =
        _host.changeProxyCoreOnly(groupName, *choice, [this, alive, token] { return *alive && !stale(token); });
    const bool ok = co_await awaited29;
    if (!ok || !*alive || stale(token)) co_return false;
    if (_host.closeConnections()) _host.closeAllConnections();
    else _host.resetConnections();
    _host.updateGroupsDebounce();
    Json event = Json::object();
    event["e"] = "route_switch";
    event["node"] = node->toStdString();
    event["route_from"] = fromKey.toStdString();
    event["route_to"] = toKey.toStdString();
    event["reason"] = reason == ConnectFailReason::dataFrozen ? "frozen" : "unreachable";
    event["hop"] = _routeHops;
    event["verified"] = verified;
    _host.queueTelemetryEvent(std::move(event));
    _recordNodeSwitch(true, *node, _routeHops, reason, *choice, verified);
    beginRound(false);
    _scheduleChecks();
    co_return true;
}
