// The connect-flow manager's forced-node members: probing a directive's
// nodes, switching, continuing, restoring and releasing.

#include "common/caught.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "manager/connect_flow/connect_flow_manager.h"
#include "manager/forced_node/forced_node_state.h"
#include "manager/start/global_selection.h"

using namespace Qt::StringLiterals;
using F = NodeForceField;

namespace {

QString joined(const QStringList &list) { return list.join(u" | "_s); }

NodeForceValue opt(const std::optional<QString> &text) {
    if (!text) return std::monostate{};
    return *text;
}

}  // namespace

void ConnectFlowManager::_forceLog(const QString &step, const std::vector<NodeForceField> &fields) const {
    CommonPrint::instance().log(nodeForceLogLine(Clock::instance().now(), step, fields));
}

void ConnectFlowManager::_reportForce(const NodeForceDirective &directive, NodeForceResult result, const QString &node,
                                      const QString &err) {
    _forceLog(u"result"_s, {F{u"id"_s, directive.id}, F{u"result"_s, nodeForceResultWire(result)}, F{u"node"_s, node},
                            F{u"err"_s, err.isEmpty() ? NodeForceValue{} : NodeForceValue{err}}});
    _host.queueTelemetryEvent(nodeForceEvent(err, directive.id, node, result));
}

void ConnectFlowManager::_reportForceOnce(const NodeForceDirective &directive, NodeForceResult result,
                                          const QString &node) {
    if (_force.firstReport(directive.id, result, node)) _reportForce(directive, result, node);
}

bool ConnectFlowManager::_forceCoreReady() const {
    return *_alive && !_host.exiting() && _host.isStarted() && _host.coreStatus() == CoreStatus::connected;
}

std::optional<NodeForceProfile> ConnectFlowManager::_forceProfile() const {
    try {
        const QList<Group> groups = _host.groups();
        const Group *main = primarySelectorGroup(groups);
        if (!main) return std::nullopt;
        NodeForceProfile p;
        p.selectorGroup = main->name;
        p.selectorNow = primaryTargetOf(*main, _host.selectedMap());
        for (const Group &g : groups) {
            if (g.type == GroupType::URLTest && g.name == p.selectorNow) {
                p.autoGroup = g.name;
                for (const Proxy &m : g.all) p.autoMembers.insert(m.name);
                break;
            }
        }
        for (const QString &n : _candidateNames(false)) p.selectorMembers.insert(n);
        return p;
    } catch (...) {
        // A state read of the host threw: a fault there, not a profile without a main group.
        reportCaught(u"[node-force] profile"_s);
        return std::nullopt;
    }
}

void ConnectFlowManager::_onForceTransition(const NodeForceTransition &t) {
    if (!*_alive) return;
    if (t.previous)
        _forceLog(u"directive_released"_s,
                  {F{u"id"_s, t.previous->id}, F{u"target"_s, opt(t.target)},
                   F{u"replaced_by"_s, t.next ? NodeForceValue{t.next->id} : NodeForceValue{}}});
    if (t.next && t.isNew)
        _forceLog(u"directive_received"_s, {F{u"id"_s, t.next->id}, F{u"nodes"_s, joined(t.next->nodes)},
                                            F{u"override_lock"_s, t.next->overrideLock},
                                            F{u"retry_s"_s, qint64(t.next->retryS)}, F{u"ttl"_s, qint64(t.next->ttl)}});
    const auto alive = _alive;
    runDetached([](ConnectFlowManager *self, std::shared_ptr<bool> alive, NodeForceTransition t) -> QCoro::Task<> {
        if (t.previous && *alive) {
            auto release = self->_releaseForce(t, *t.previous);
            co_await release;
        }
        if (t.next && *alive) {
            auto evaluate = self->_evaluateForceOnIngest();
            co_await evaluate;
        }
    }(this, alive, t));
}

QCoro::Task<> ConnectFlowManager::_evaluateForceOnIngest() {
    const auto active = _force.active();
    if (!active || !_forceCoreReady() || _forceRunning) co_return;
    if (_flow.state().phase == ConnectFlowPhase::checking) {
        _forceEvaluationDue = true;
        co_return;
    }
    if (_forceOnFirstCheck) co_return;
    if (_force.shouldExecuteOnIngest(*active, _currentNode())) {
        auto run = _runForce(NodeForceSwitchCause::ingest);
        co_await run;
    }
}

QCoro::Task<bool> ConnectFlowManager::_waitForceReady(std::optional<int> session) {
    const auto alive = _alive;
    const auto started = Clock::instance().monotonic();
    auto awaited18 = nodeForceWaitUntil(
        [this, alive] { return *alive && _forceCoreReady() && _currentNode() && _forceProfile(); },
        [this, alive, session] { return *alive && !_host.exiting() && (!session || _flow.token() == *session); });
    const bool ready = co_await awaited18;
    if (!*alive) co_return false;
    const auto active = _force.active();
    _forceLog(u"wait_ready"_s,
              {F{u"id"_s, active ? NodeForceValue{active->id} : NodeForceValue{}}, F{u"ready"_s, ready},
               F{u"ms"_s, qint64((Clock::instance().monotonic() - started).count())}});
    if (!ready) _forceEvaluationDue = true;
    co_return ready;
}

QCoro::Task<bool> ConnectFlowManager::_runForce(NodeForceSwitchCause cause, std::optional<QString> after,
                                                std::optional<ConnectFailReason> failReason,
                                                std::optional<int> session) {
    const auto alive = _alive;
    if (cause == NodeForceSwitchCause::connect) {
        auto ready = _waitForceReady(session);
        if (!(co_await ready)) co_return false;
    }
    if (!*alive) co_return false;
    const auto active = _force.active();
    if (!active || _forceRunning || !_forceCoreReady()) co_return false;
    const NodeForceDirective directive = *active;
    const QString locked = _host.lockedNode();
    if (!locked.isEmpty() && !directive.overrideLock) {
        _reportForceOnce(directive, NodeForceResult::skippedLocked, locked);
        co_return false;
    }
    const auto profile = _forceProfile();
    if (!profile) co_return false;
    const QStringList present = nodeForcePresent(directive, *profile);
    if (present.isEmpty()) {
        _reportForceOnce(directive, NodeForceResult::missing, directive.nodes.first());
        co_return false;
    }
    const QStringList candidates = nodeForceCandidates(
        after, [this, &directive](const QString &n) { return _force.inCooldown(directive.id, n); }, present);
    const QString reasonText = failReason == ConnectFailReason::dataFrozen ? u"frozen"_s : u"unreachable"_s;
    if (candidates.isEmpty()) {
        if (after) {
            _force.markExecuted(directive);
            _reportForce(directive, NodeForceResult::fallback, *after, reasonText);
        }
        co_return false;
    }
    const auto stillCurrent = [this, alive, id = directive.id, session] {
        if (!*alive || !_forceCoreReady()) return false;
        const auto now = _force.active();
        return now && now->id == id && (!session || _flow.token() == *session);
    };
    _forceRunning = true;
    _forceLog(u"probe_start"_s, {F{u"id"_s, directive.id}, F{u"cause"_s, pelko::enumName(cause)},
                                 F{u"after"_s, opt(after)}, F{u"candidates"_s, joined(candidates)}});
    const auto started = Clock::instance().monotonic();
    auto attempts = std::make_shared<QHash<QString, int>>();
    NodeForceProbe probe = [this, alive, attempts, directive,
                            stillCurrent](QString node) -> QCoro::Task<NodeForceProbeAttempt> {
        const int attemptNo = ++(*attempts)[node];
        const auto t0 = Clock::instance().monotonic();
        NodeForceProbeAttempt attempt;
        if (_host.isHardExcluded(node)) {
            attempt = {NodeForceProbeVerdict::skip, u"hard_excluded"_s};
        } else if (_forceCoreReady()) {
            auto awaited20 = _host.probeNodeDetailed(node, stillCurrent);
            const NodeProbeVerdict v = co_await awaited20;
            attempt = nodeForceAttemptOf(v.layer == GwLayer::core, v.ok, v.errorCode);
        } else {
            attempt = {NodeForceProbeVerdict::untested, u"core_not_ready"_s};
        }
        if (*alive)
            _forceLog(u"probe_result"_s,
                      {F{u"id"_s, directive.id}, F{u"node"_s, node}, F{u"attempt"_s, qint64(attemptNo)},
                       F{u"verdict"_s, pelko::enumName(attempt.verdict)},
                       F{u"ok"_s, attempt.verdict == NodeForceProbeVerdict::pass},
                       F{u"ms"_s, qint64((Clock::instance().monotonic() - t0).count())},
                       F{u"why"_s, attempt.why.isEmpty() ? NodeForceValue{} : NodeForceValue{attempt.why}}});
        co_return attempt;
    };
    NodeForceProbeOutcome outcome;
    try {
        auto awaited21 = nodeForceOrderedProbe(
            candidates, probe, stillCurrent,
            [this, alive, id = directive.id](const QString &node, std::chrono::milliseconds wait,
                                             const NodeForceProbeAttempt &attempt) {
                if (*alive)
                    _forceLog(u"probe_retry"_s, {F{u"id"_s, id}, F{u"node"_s, node}, F{u"why"_s, attempt.why},
                                                 F{u"wait_ms"_s, qint64(wait.count())}});
            });
        outcome = co_await awaited21;
    } catch (...) {
        if (*alive) _forceRunning = false;
        throw;
    }
    if (!*alive) co_return false;
    _forceRunning = false;
    const bool current = stillCurrent();
    _forceLog(u"probe_end"_s,
              {F{u"id"_s, directive.id}, F{u"winner"_s, opt(outcome.winner)}, F{u"failed"_s, joined(outcome.failed)},
               F{u"untested"_s, joined(outcome.untested)}, F{u"skipped"_s, joined(outcome.skipped)},
               F{u"ms"_s, qint64((Clock::instance().monotonic() - started).count())}, F{u"stale"_s, !current}});
    if (!current) co_return false;
    _force.markExecuted(directive);
    for (const QString &n : outcome.failed) _force.cool(directive, n);
    if (outcome.winner) {
        auto switched = _forceSwitchTo(directive, *outcome.winner, *profile, cause, session);
        co_return co_await switched;
    }
    _force.setForcedNode(std::nullopt);
    QString err = nodeForceFallbackErr(outcome);
    if (after) err = reasonText + u';' + err;
    _reportForce(directive, NodeForceResult::fallback, after.value_or(candidates.first()), err);
    co_return false;
}

QCoro::Task<bool> ConnectFlowManager::_forceSwitchTo(NodeForceDirective directive, QString node,
                                                     NodeForceProfile profile, NodeForceSwitchCause cause,
                                                     std::optional<int> session) {
    const auto alive = _alive;
    const auto route = nodeForceRouteFor(node, profile);
    if (!route) co_return false;
    const auto currentNode = _currentNode();
    if (currentNode == node) {
        _force.setForcedNode(node);
        if (route->routePath == NodeForcePath::autoGroup)
            runDetached(_host.changeProxyCoreOnly(route->group, node, [] { return true; }));
        _reportForceOnce(directive, NodeForceResult::already, node);
        co_return false;
    }
    const bool keep = nodeForceKeepsConnections(cause);
    _forceLog(u"switch_start"_s, {F{u"id"_s, directive.id}, F{u"from"_s, opt(currentNode)}, F{u"to"_s, node},
                                  F{u"path"_s, pelko::enumName(route->routePath)},
                                  F{u"cause"_s, pelko::enumName(cause)}, F{u"kept_connections"_s, keep}});
    const auto isCurrent = [this, alive, session] {
        return *alive && _forceCoreReady() && (!session || _flow.token() == *session);
    };
    bool ok = false;
    if (route->routePath == NodeForcePath::autoGroup) {
        auto awaited22 = _host.changeProxyCoreOnly(route->group, node, isCurrent);
        ok = co_await awaited22;
        if (!*alive) co_return false;
        if (ok) {
            if (!keep) {
                if (_host.closeConnections()) _host.closeAllConnections();
                else _host.resetConnections();
            }
            _host.updateGroupsDebounce();
        }
    } else {
        const auto previous = _force.restore();
        std::optional<NodeForceRestore> next;
        if (previous && previous->group == route->group) next = previous->withForced(node);
        else next = nodeForceRestoreFor(_host.lockedNode(), profile, *route, node);
        _force.setRestore(next);
        _pendingSwitchTarget = node;
        auto awaited23 = _host.changeProxyUnified(route->group, node, isCurrent, keep);
        ok = co_await awaited23;
        if (!*alive) co_return false;
        if (!ok) {
            _pendingSwitchTarget.reset();
            _force.setRestore(previous);
        }
    }
    _forceLog(u"switch_done"_s,
              {F{u"id"_s, directive.id}, F{u"to"_s, node}, F{u"ok"_s, ok}, F{u"kept_connections"_s, ok && keep}});
    if (ok) {
        _force.setForcedNode(node);
        _reportForce(directive, NodeForceResult::applied, node);
        beginRound(false);
        _scheduleChecks();
        co_return true;
    }
    _force.cool(directive, node);
    _reportForce(directive, NodeForceResult::fallback, node, u"switch_failed"_s);
    co_return false;
}

QCoro::Task<bool> ConnectFlowManager::_maybeForceContinue(int token, std::optional<QString> node,
                                                          ConnectFailReason reason) {
    const auto alive = _alive;
    const auto active = _force.active();
    const auto forced = _force.forcedNode();
    if (!active || !forced || !node || *node != *forced) co_return false;
    _force.cool(*active, *forced);
    _force.setForcedNode(std::nullopt);
    auto awaited24 = _runForce(NodeForceSwitchCause::continuation, *forced, reason, token);
    if (co_await awaited24) co_return true;
    if (*alive && !stale(token)) {
        auto back = _forceBackToLocal(token, *forced);
        co_return co_await back;
    }
    co_return false;
}

QCoro::Task<bool> ConnectFlowManager::_forceBackToLocal(int token, QString failed) {
    const auto alive = _alive;
    const auto restore = _force.restore();
    if (restore && restore->forced == failed) {
        auto awaited25 = _restoreForceSelection(*restore, NodeForceSwitchCause::fallbackRestore);
        const bool ok = co_await awaited25;
        if (ok && *alive && !stale(token)) {
            beginRound(false);
            _scheduleChecks();
            co_return true;
        }
        co_return false;
    }
    if (_autoGroupName()) {
        _forceLog(u"unpin_auto"_s, {F{u"failed"_s, failed}});
        _host.clearAutoGroupPin();
    }
    co_return false;
}

QCoro::Task<bool> ConnectFlowManager::_restoreForceSelection(NodeForceRestore restore, NodeForceSwitchCause cause) {
    const auto alive = _alive;
    _force.setRestore(std::nullopt);
    const QString now = _host.selectedMap().value(restore.group);
    const QString locked = _host.lockedNode();
    if (!nodeForceShouldRestore(restore, locked, now)) {
        _forceLog(u"restore_skipped"_s, {F{u"group"_s, restore.group}, F{u"prev"_s, restore.prev}, F{u"now"_s, now},
                                         F{u"cause"_s, pelko::enumName(cause)}});
        co_return false;
    }
    const bool keep = nodeForceKeepsConnections(cause);
    _forceLog(u"restore_start"_s,
              {F{u"group"_s, restore.group}, F{u"from"_s, restore.forced}, F{u"to"_s, restore.prev},
               F{u"lock"_s, restore.lock}, F{u"cause"_s, pelko::enumName(cause)}, F{u"kept_connections"_s, keep}});
    if (_forceCoreReady()) {
        _pendingForceRestore = qMakePair(restore.group, restore.prev);
        auto awaited26 = _host.changeProxyUnified(
            restore.group, restore.prev, [] { return true; }, keep);
        const bool ok = co_await awaited26;
        if (!*alive) co_return false;
        _forceLog(u"restore_done"_s, {F{u"group"_s, restore.group}, F{u"to"_s, restore.prev}, F{u"ok"_s, ok},
                                      F{u"kept_connections"_s, ok && keep}});
        if (ok) co_return true;
    }
    _forceLog(u"restore_persisted"_s, {F{u"group"_s, restore.group}, F{u"to"_s, restore.prev}});
    _host.updateCurrentSelectedMap(restore.group, restore.prev);
    if (_host.profileSelection(u"GLOBAL"_s) == restore.forced)
        _host.updateCurrentSelectedMap(u"GLOBAL"_s, restore.prev);
    co_return false;
}

QCoro::Task<> ConnectFlowManager::_releaseForce(NodeForceTransition transition, NodeForceDirective ended) {
    _reportForce(ended, NodeForceResult::released, transition.target.value_or(QString()));
    const auto restore = _force.restore();
    if (!restore) co_return;
    if (nodeForceCarryRestore(*restore, _force.active(), _host.lockedNode())) {
        _forceLog(u"restore_carried"_s, {F{u"group"_s, restore->group}, F{u"prev"_s, restore->prev}});
        co_return;
    }
    auto awaited27 = _restoreForceSelection(*restore, NodeForceSwitchCause::revokeRestore);
    co_await awaited27;
}
