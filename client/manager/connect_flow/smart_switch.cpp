/*
 * Picks a new node for the main group after a failed check, applies the choice and hands over to a
 * new check round. maybeSwitch() passes a row of gates, lets the engine choose among untried
 * nodes, then changes either the automatic group or the main group. undo() goes back the same way
 * and suspends further switching until reset(). Both capture the flow token and a lifetime token
 * before their first wait and test them after it, since the round or this object may be gone by
 * then.
 */
#include "manager/connect_flow/smart_switch.h"

#include "common/common_print.h"
#include "models/locked_node.h"
#include "l10n/app_localizations.h"
#include "manager/connect_flow/connect_flow_model.h"
#include "manager/scheduler/smart_select.h"
#include "manager/scheduler/switch_groups.h"

using namespace Qt::StringLiterals;

namespace {

void switchLog(const QString &message) { CommonPrint::instance().log(message); }
QString flagText(bool b) { return b ? u"true"_s : u"false"_s; }

}  // namespace

SmartSwitch::SmartSwitch(Roles roles, const ConnectFlow &flow, SmartSelectEngine &smartSelect)
    : _roles(roles), _flow(flow), _smartSelect(smartSelect) {}

// The lifetime is tested first because `_flow` is reached through `this`; once the switch is gone,
// the short circuit keeps the closure from touching it.
SmartSwitch::IsCurrent SmartSwitch::currentFor(int token) const {
    return [this, token, life = _lifetime.token()] { return !life.ended() && _flow.token() == token; };
}

// Notes the target before the change starts and withdraws the note if the change fails. The
// lifetime token is taken up front because `_roles` may be used after the wait only while this
// object lives.
QCoro::Task<bool> SmartSwitch::changeUnified(QString group, QString node, IsCurrent isCurrent) {
    const Lifetime::Token life = _lifetime.token();
    _roles.rounds.noteSwitchTarget(node);
    QCoro::Task<bool> changing =
        _roles.switcher.changeProxyUnified(std::move(group), node, std::move(isCurrent), false);
    const bool changed = co_await std::move(changing);
    if (!changed && !life.ended()) _roles.rounds.noteSwitchTarget(std::nullopt);
    co_return changed;
}

// Empty when there is no main group. The name is copied out while the local list is still alive.
QString SmartSwitch::mainGroupName() const {
    const QList<Group> groups = _roles.nodes.groups();
    const Group *main = switch_groups::mainGroup(groups);
    return main ? main->name : QString();
}

// Gives a new session its full budget and lifts the suspension. An attempt already waiting is
// stopped by a changed flow token or the end of this object, not by this call.
void SmartSwitch::reset() {
    _tried.clear();
    _switchCount = 0;
    _pendingTarget.reset();
    _suspended = false;
}

QCoro::Task<bool> SmartSwitch::maybeSwitch(bool dataFrozen) {
    const int token = _flow.token();
    const IsCurrent isCurrent = currentFor(token);
    const Lifetime::Token life = _lifetime.token();
    if (!_roles.nodes.smartSwitchNode()) co_return false;
    if (_suspended) {
        switchLog(u"[smart-switch] suspended by user undo this session"_s);
        co_return false;
    }
    // One snapshot of groups and selection serves the whole attempt, so the candidates, the
    // reported origin and the automatic group all come from the same state, even after the
    // engine's wait.
    const QList<Group> groups = _roles.nodes.groups();
    const QMap<QString, QString> selected = _roles.nodes.selectedMap();
    const QString current = switch_groups::currentNode(groups, selected);
    if (!_roles.nodes.lockedNode().isEmpty()) {
        switchLog(u"[smart-switch] a node is pinned by user, auto-switch disabled"_s);
        co_return false;
    }
    // With three switches made a fourth still runs and logs "4/4"; the next call stops here. The
    // log texts spell the 4 out, so they must change together with kMaxSwitches.
    if (_switchCount >= kMaxSwitches) {
        switchLog(u"[smart-switch] reached max 4 this session, leaving manual switch"_s);
        co_return false;
    }
    // An empty current node is passed as none, not as an empty name. Nodes already tried this
    // session are dropped, which keeps the switch from going back and forth between two bad nodes.
    QStringList candidates;
    for (const QString &name :
         mainGroupCandidateNames(groups, current.isEmpty() ? std::nullopt : std::optional(current)))
        if (!_tried.contains(name)) candidates.append(name);
    if (candidates.isEmpty()) co_return false;

    QCoro::Task<SmartPickResult> picking =
        _smartSelect.pickBest(candidates, _tried, switch_groups::candidateTypes(groups), _roles.engine.testUrl());
    const SmartPickResult pick = co_await std::move(picking);
    // Nothing has been recorded yet, so an attempt overtaken during the pick uses up neither a
    // node nor a switch.
    if (life.ended() || !isCurrent()) co_return false;

    // Only a pick counts as verified. The fallback is taken when it has no fresh record or a
    // successful one; a fresh failure rules it out and leaves no target.
    std::optional<QString> target = pick.picked;
    const bool verified = target.has_value();
    if (!target && pick.fallback) {
        const auto record = _smartSelect.freshRecord(*pick.fallback);
        if (!record || record->success) target = pick.fallback;
    }
    if (!target) {
        switchLog(u"[smart-switch] no usable candidate among "_s + QString::number(candidates.size()) +
                  u", leaving manual switch"_s);
        co_return false;
    }

    // Counted before the change is applied, so a change that fails also uses up the node and one
    // of the four switches.
    _tried.insert(*target);
    ++_switchCount;
    // Decides which path applies the change; `isAuto` carries the decision along so that undo()
    // can later take the same path.
    const std::optional<QString> automaticGroup = switch_groups::autoGroupName(groups, selected);
    const ConnectSwitchInfo info{current, *target, automaticGroup.has_value()};
    switchLog(u"[smart-switch] auto-switching to \""_s + *target + u"\" (verified="_s + flagText(verified) +
              u", auto="_s + flagText(info.isAuto) + u"), "_s + QString::number(_switchCount) + u"/4"_s);

    if (!automaticGroup) {
        // Set before the change starts, so pendingTarget() names the node while the change is
        // running. A failure clears it; after a success it stays until it is replaced or reset.
        _pendingTarget = *target;
        QCoro::Task<bool> changing = changeUnified(mainGroupName(), *target, isCurrent);
        const bool changed = co_await std::move(changing);
        if (life.ended()) co_return false;
        if (!changed) {
            _pendingTarget.reset();
            co_return false;
        }
    } else {
        QCoro::Task<bool> changing = _roles.switcher.changeProxyCoreOnly(*automaticGroup, *target, isCurrent);
        const bool changed = co_await std::move(changing);
        // The lifetime is tested before `_roles` is used again, and the groups are updated only
        // after a change that succeeded.
        if (life.ended() || !changed) co_return false;
        _roles.switcher.updateGroupsDebounce();
    }
    // The node has already moved at this point, but the notice, the reports and the new round
    // belong to the old token, so an overtaken attempt returns false without them.
    if (!isCurrent()) co_return false;

    _roles.screen.setSwitchNotice(info);
    _roles.reports.queueTelemetryEvent(Json{{"e", "smart_switch"},
                                            {"from", current},
                                            {"to", *target},
                                            {"reason", dataFrozen ? "frozen" : "unreachable"},
                                            {"hop", _switchCount},
                                            {"auto", info.isAuto},
                                            {"verified", verified}});
    _roles.rounds.recordNodeSwitch(false, current, _switchCount,
                                   dataFrozen ? ConnectFailReason::dataFrozen : ConnectFailReason::nodeUnreachable,
                                   *target, verified);
    _roles.rounds.beginSwitchRound(info);
    _roles.rounds.scheduleChecks();
    co_return true;
}

// Suspends switching before anything can return early, so even an undo with no node to go back to,
// or one whose change fails, stops automatic switching. The tried nodes and the switch count stay
// as they are.
QCoro::Task<> SmartSwitch::undo(ConnectSwitchInfo info) {
    const int token = _flow.token();
    const IsCurrent isCurrent = currentFor(token);
    const Lifetime::Token life = _lifetime.token();
    _suspended = true;
    switchLog(u"[smart-switch] user undo: back to \""_s + info.from + u"\", auto-switch suspended"_s);
    if (info.from.isEmpty()) co_return;
    if (info.isAuto) {
        // Looked up afresh, because the selection may have changed since the switch. If no
        // automatic group is selected now, nothing is moved.
        const std::optional<QString> automaticGroup =
            switch_groups::autoGroupName(_roles.nodes.groups(), _roles.nodes.selectedMap());
        if (!automaticGroup) co_return;
        QCoro::Task<bool> changing = _roles.switcher.changeProxyCoreOnly(*automaticGroup, info.from, isCurrent);
        const bool changed = co_await std::move(changing);
        if (life.ended() || !changed) co_return;
        _roles.switcher.updateGroupsDebounce();
    } else {
        _pendingTarget = info.from;
        QCoro::Task<bool> changing = changeUnified(mainGroupName(), info.from, isCurrent);
        const bool changed = co_await std::move(changing);
        if (life.ended()) co_return;
        if (!changed) {
            _pendingTarget.reset();
            co_return;
        }
    }
    // The notice goes away only after the node has really moved back within the same round; a
    // failed undo leaves it in place.
    if (!isCurrent()) co_return;
    _roles.screen.setSwitchNotice(std::nullopt);
    _roles.screen.showNotifier(AppLocalizations().switchedBackReceipt());
    _roles.rounds.scheduleChecks();
}
