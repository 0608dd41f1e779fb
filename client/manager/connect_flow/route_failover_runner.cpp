/*
 * Moves a failing logical node to another of its own route entries, before the caller turns to a
 * different node. The steps run in order: check the user's rules and the hop limit, find the
 * node's group, let the smart selection pick among untried siblings, switch the engine, then
 * report and restart the round. Each wait may outlast the round, so token and lifetime are checked
 * again after it. A false result means no new round was begun here.
 */
#include "manager/connect_flow/route_failover_runner.h"

#include "common/common_print.h"
#include "manager/connect_flow/flow_reporter.h"
#include "manager/connect_flow/flow_roles.h"
#include "manager/connect_flow/flow_session.h"
#include "manager/connect_flow/route_failover.h"

#include <algorithm>

using namespace Qt::StringLiterals;

RouteFailoverRunner::RouteFailoverRunner(FlowSession &session, Roles roles, FlowReporter &reporter)
    : _session(session), _roles(roles), _reporter(reporter) {}

QCoro::Task<bool> RouteFailoverRunner::tryFailover(int token, ConnectFailReason reason, std::optional<QString> node) {
    const Lifetime::Token alive = _session.lifetime.token();
    const auto log = [](const QString &line) { CommonPrint::instance().log(line); };
    // A locked node, a suspended switch or the user's setting each rule out an automatic move,
    // even one within the same node.
    if (!_roles.nodes.smartSwitchNode() || _roles.smart.switchingSuspended() || !_roles.nodes.lockedNode().isEmpty())
        co_return false;
    if (_session.routeHops >= kMaxRouteHops) {
        log(u"[route-failover] reached max 3 this session, leaving to cross-node"_s);
        co_return false;
    }
    if (!node || node->isEmpty()) co_return false;
    // The list stays in the coroutine's frame, so the group iterator remains valid across the
    // waits below.
    const QList<Group> groups = _roles.nodes.groups();
    const auto group = std::find_if(groups.cbegin(), groups.cend(), [&](const Group &g) { return g.name == *node; });
    if (group == groups.cend() || group->type != GroupType::Selector) co_return false;
    QStringList entries;
    for (const Proxy &p : group->all)
        if (WrRouteName::isInternal(p.name)) entries.append(p.name);
    if (entries.size() < 2) co_return false;
    // The selected map comes first; the group's own now is used when the map has no entry for it.
    QString current = _roles.nodes.selectedMap().value(group->name);
    if (current.isEmpty()) current = group->now.value_or(QString());
    if (current.isEmpty()) co_return false;
    const QStringList candidates = siblingRouteEntries(current, entries, _session.routeTried);
    if (candidates.isEmpty()) co_return false;
    auto picking = _roles.smart.pickBest(candidates, _session.routeTried);
    const RoutePick pick = co_await std::move(picking);
    if (alive.ended() || _session.stale(token)) co_return false;
    std::optional<QString> choice = pick.verified;
    const bool verified = choice.has_value();
    if (!choice && pick.fallback) {
        const auto fresh = _roles.smart.freshRecord(*pick.fallback);
        // An unverified fallback is refused only if a fresh measurement says it failed. With no
        // fresh record, or a good one, it is tried.
        if (!fresh || *fresh) choice = pick.fallback;
    }
    if (!choice) {
        log(u"[route-failover] no usable sibling entry for \""_s + *node + u"\", leaving to cross-node"_s);
        co_return false;
    }
    // Both entries are marked and the hop counted before the engine is asked, so a move that fails
    // uses up a try too. After the third hop the check at the top refuses until the count is
    // reset.
    _session.routeTried.insert(current);
    _session.routeTried.insert(*choice);
    const int hop = ++_session.routeHops;
    const auto keyOf = [](const QString &name) {
        const auto d = WrRouteName::decode(name);
        // A name that does not decode is reported whole.
        return d ? d->key : name;
    };
    const QString fromKey = keyOf(current);
    const QString toKey = keyOf(*choice);
    log(u"[route-failover] \""_s + *node + u"\" entry \""_s + fromKey + u"\" → \""_s + toKey + u"\" (verified="_s +
        (verified ? u"true"_s : u"false"_s) + u"), "_s + QString::number(hop) + u"/3"_s);
    const QString groupName = group->name;
    FlowSession *session = &_session;
    auto changing = _roles.switcher.changeProxyCoreOnly(
        groupName, *choice, [session, alive, token] { return !alive.ended() && !session->stale(token); });
    const bool ok = co_await std::move(changing);
    if (!ok || alive.ended() || _session.stale(token)) co_return false;
    // Only after a confirmed move: connections still on the old entry have to end before they can
    // take the new one.
    _roles.switcher.releaseConnections();
    _roles.switcher.updateGroupsDebounce();
    Json event = Json::object();
    event["e"] = "route_switch";
    event["node"] = node->toStdString();
    event["route_from"] = fromKey.toStdString();
    event["route_to"] = toKey.toStdString();
    event["reason"] = reason == ConnectFailReason::dataFrozen ? "frozen" : "unreachable";
    event["hop"] = _session.routeHops;
    event["verified"] = verified;
    _roles.reports.queueTelemetryEvent(std::move(event));
    _reporter.recordNodeSwitch(true, *node, _session.routeHops, reason, *choice, verified);
    // Comes last, after the move has been reported, because the new round takes over from this
    // one.
    _roles.rounds.restartRound();
    co_return true;
}
