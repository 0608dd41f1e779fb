/*
 * Moves the session's node selection to nodes named by a directive and back again, as coroutines
 * over the session's force state. A transition in that state first releases the ended directive,
 * then evaluates the new one, which leads through run (checks and ordered probing) to switchTo. A
 * failed round enters through continueAfterFailure, which tries run again and then backToLocal.
 * The steps share the restore record and forced node kept in the session, plus the _running flag.
 * The session can end during a suspension, so code that resumes tests its lifetime token before it
 * touches members.
 */
#include "manager/forced_node/forced_node_runner.h"

#include "common/caught.h"
#include "common/clock.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "manager/connect_flow/flow_node_reads.h"
#include "manager/connect_flow/flow_roles.h"
#include "manager/connect_flow/flow_session.h"
#include "manager/connect_flow/connect_flow_model.h"
#include "manager/forced_node/forced_node_state.h"
#include "manager/start/global_selection.h"

#include <QHash>

#include <memory>

using namespace Qt::StringLiterals;
using F = NodeForceField;

namespace {

QString joinedNodes(const QStringList &list) { return list.join(u" | "_s); }

// An absent text becomes the empty alternative of the field value, which keeps it distinct from an
// empty string.
NodeForceValue optionalField(const std::optional<QString> &text) {
    if (!text) return std::monostate{};
    return *text;
}

}  // namespace

ForcedNodeRunner::ForcedNodeRunner(FlowSession &session, Roles roles) : _session(session), _roles(roles) {
    // The listener is a single slot: a second runner on the same session would replace this one.
    _session.force.listener = [this](const NodeForceTransition &t) { onTransition(t); };
}

// The stored lambda holds this, so it has to go with the runner; a later transition would
// otherwise call into a destroyed object.
ForcedNodeRunner::~ForcedNodeRunner() { _session.force.listener = nullptr; }

void ForcedNodeRunner::log(const QString &step, const std::vector<NodeForceField> &fields) const {
    CommonPrint::instance().log(nodeForceLogLine(Clock::instance().now(), step, fields));
}

void ForcedNodeRunner::report(const NodeForceDirective &directive, NodeForceResult result, const QString &node,
                              const QString &err) {
    log(u"result"_s, {F{u"id"_s, directive.id}, F{u"result"_s, nodeForceResultWire(result)}, F{u"node"_s, node},
                      F{u"err"_s, err.isEmpty() ? NodeForceValue{} : NodeForceValue{err}}});
    _roles.reports.queueTelemetryEvent(nodeForceEvent(err, directive.id, node, result));
}

// firstReport remembers the combination of directive, node and result until the directive is
// released, so a directive that stays locked out or missing over repeated runs is reported once.
void ForcedNodeRunner::reportOnce(const NodeForceDirective &directive, NodeForceResult result, const QString &node) {
    if (_session.force.firstReport(directive.id, result, node)) report(directive, result, node);
}

// The lifetime is tested first, so the engine is not asked once the session has ended.
bool ForcedNodeRunner::coreReady() const {
    const FlowEngine &engine = _roles.engine;
    return !_session.lifetime.ended() && !engine.exiting() && engine.isStarted() &&
           engine.coreStatus() == CoreStatus::connected;
}

// Takes a snapshot of the main group: its current target, its candidate members and, when that
// target is itself a URLTest group, the members of that group. No main group and a throwing state
// read both give none, and callers treat the two alike as not ready.
std::optional<NodeForceProfile> ForcedNodeRunner::profile() const {
    try {
        const QList<Group> groups = _roles.nodes.groups();
        const Group *main = primarySelectorGroup(groups);
        if (!main) return std::nullopt;
        NodeForceProfile p;
        p.selectorGroup = main->name;
        p.selectorNow = primaryTargetOf(*main, _roles.nodes.selectedMap());
        for (const Group &g : groups) {
            if (g.type == GroupType::URLTest && g.name == p.selectorNow) {
                p.autoGroup = g.name;
                for (const Proxy &m : g.all) p.autoMembers.insert(m.name);
                break;
            }
        }
        for (const QString &n : flowCandidateNames(_roles.nodes, false)) p.selectorMembers.insert(n);
        return p;
    } catch (...) {
        // A state read threw: a fault there, not a profile without a main group.
        reportCaught(u"[node-force] profile"_s);
        return std::nullopt;
    }
}

// Called from inside the state's apply, so the logging happens at once and the work that suspends
// is detached.
void ForcedNodeRunner::onTransition(const NodeForceTransition &t) {
    if (_session.lifetime.ended()) return;
    if (t.previous)
        log(u"directive_released"_s, {F{u"id"_s, t.previous->id}, F{u"target"_s, optionalField(t.target)},
                                      F{u"replaced_by"_s, t.next ? NodeForceValue{t.next->id} : NodeForceValue{}}});
    if (t.next && t.isNew)
        log(u"directive_received"_s, {F{u"id"_s, t.next->id}, F{u"nodes"_s, joinedNodes(t.next->nodes)},
                                      F{u"override_lock"_s, t.next->overrideLock},
                                      F{u"retry_s"_s, qint64(t.next->retryS)}, F{u"ttl"_s, qint64(t.next->ttl)}});
    // The coroutine takes what it needs as parameters because those are copied into its frame;
    // captures would live in the temporary closure, which is gone by a later resumption. Release
    // goes first so that the old directive's restore record is settled or carried over before the
    // new directive writes its own.
    runDetached([](ForcedNodeRunner *self, Lifetime::Token alive, NodeForceTransition t) -> QCoro::Task<> {
        if (t.previous && !alive.ended()) {
            auto releasing = self->release(t, *t.previous);
            co_await std::move(releasing);
        }
        if (t.next && !alive.ended()) {
            auto evaluating = self->evaluateOnIngest();
            co_await std::move(evaluating);
        }
    }(this, _session.lifetime.token(), t));
}

QCoro::Task<> ForcedNodeRunner::evaluateOnIngest() {
    const auto active = _session.force.active();
    if (!active || !coreReady() || _running) co_return;
    // A round that is checking is left undisturbed: the evaluation is only flagged as due, and
    // nothing is probed now.
    if (_session.flow.state().phase == ConnectFlowPhase::checking) {
        _session.forceEvaluationDue = true;
        co_return;
    }
    if (_session.forceOnFirstCheck) co_return;
    // A directive that was already executed passes here only when its retry interval is over and
    // its forced node is not the current one.
    if (_session.force.shouldExecuteOnIngest(*active, currentFlowNode(_roles.nodes))) {
        auto running = run(NodeForceSwitchCause::ingest);
        co_await std::move(running);
    }
}

// The first condition says what is waited for (core, current node and profile together), the
// second whether waiting still makes sense. With a round given, a newer flow token makes the wait
// pointless. A wait that fails marks the evaluation as due, so the directive is not forgotten.
QCoro::Task<bool> ForcedNodeRunner::waitReady(std::optional<int> round) {
    const Lifetime::Token alive = _session.lifetime.token();
    const auto started = Clock::instance().monotonic();
    auto waiting = nodeForceWaitUntil(
        [this, alive] { return !alive.ended() && coreReady() && currentFlowNode(_roles.nodes) && profile(); },
        [this, alive, round] {
            return !alive.ended() && !_roles.engine.exiting() && (!round || _session.flow.token() == *round);
        });
    const bool ready = co_await std::move(waiting);
    if (alive.ended()) co_return false;
    const auto active = _session.force.active();
    log(u"wait_ready"_s, {F{u"id"_s, active ? NodeForceValue{active->id} : NodeForceValue{}}, F{u"ready"_s, ready},
                          F{u"ms"_s, qint64((Clock::instance().monotonic() - started).count())}});
    if (!ready) _session.forceEvaluationDue = true;
    co_return ready;
}

QCoro::Task<bool> ForcedNodeRunner::run(NodeForceSwitchCause cause, std::optional<QString> after,
                                        std::optional<ConnectFailReason> failReason, std::optional<int> round) {
    const Lifetime::Token alive = _session.lifetime.token();
    // Only a connect waits for readiness; with other causes the run gives up below when the core
    // is not ready.
    if (cause == NodeForceSwitchCause::connect) {
        auto ready = waitReady(round);
        if (!(co_await std::move(ready))) co_return false;
    }
    if (alive.ended()) co_return false;
    const auto active = _session.force.active();
    // No suspension lies between this test of _running and the line that sets it, so two
    // overlapping runs cannot both start probing. A check placed before the wait above would not
    // give that guarantee.
    if (!active || _running || !coreReady()) co_return false;
    const NodeForceDirective directive = *active;
    const QString locked = _roles.nodes.lockedNode();
    // A lock wins unless the directive overrides it. The report names the locked node, not one of
    // the directive's.
    if (!locked.isEmpty() && !directive.overrideLock) {
        reportOnce(directive, NodeForceResult::skippedLocked, locked);
        co_return false;
    }
    const auto shape = profile();
    if (!shape) co_return false;
    const QStringList present = nodeForcePresent(directive, *shape);
    if (present.isEmpty()) {
        // first() relies on the directive naming at least one node.
        reportOnce(directive, NodeForceResult::missing, directive.nodes.first());
        co_return false;
    }
    const QStringList candidates = nodeForceCandidates(
        after, [this, &directive](const QString &n) { return _session.force.inCooldown(directive.id, n); }, present);
    // Any reason but dataFrozen, none included, reads as unreachable. The text is used only when
    // after is set.
    const QString reasonText = failReason == ConnectFailReason::dataFrozen ? u"frozen"_s : u"unreachable"_s;
    if (candidates.isEmpty()) {
        // Running out of nodes after a failure closes the run: it counts as executed, which starts
        // the retry interval, and is reported. Without a failed node the run ends silently and
        // leaves the execution time as it was.
        if (after) {
            _session.force.markExecuted(directive);
            report(directive, NodeForceResult::fallback, *after, reasonText);
        }
        co_return false;
    }
    // While probes are awaited the directive may be replaced, the core may stop or a newer round
    // may start. Ids are compared, not whole directives, so a heartbeat that merely renews the
    // same directive does not void the run.
    const auto stillCurrent = [this, alive, id = directive.id, round] {
        if (alive.ended() || !coreReady()) return false;
        const auto now = _session.force.active();
        return now && now->id == id && (!round || _session.flow.token() == *round);
    };
    _running = true;
    log(u"probe_start"_s, {F{u"id"_s, directive.id}, F{u"cause"_s, pelko::enumName(cause)},
                           F{u"after"_s, optionalField(after)}, F{u"candidates"_s, joinedNodes(candidates)}});
    const auto started = Clock::instance().monotonic();
    // Held by pointer so that copies of the probe share one count: a node probed twice logs
    // attempts 1 and 2.
    auto attempts = std::make_shared<QHash<QString, int>>();
    // This lambda is itself a coroutine and reads its captures after suspending, so the closure
    // must outlive each attempt. It sits in the frame of run, which stays until the ordered probe
    // is done.
    NodeForceProbe probe = [this, alive, attempts, directive,
                            stillCurrent](QString node) -> QCoro::Task<NodeForceProbeAttempt> {
        const int attemptNo = ++(*attempts)[node];
        const auto t0 = Clock::instance().monotonic();
        NodeForceProbeAttempt attempt;
        if (!alive.ended() && _roles.nodes.isHardExcluded(node)) {
            attempt = {NodeForceProbeVerdict::skip, u"hard_excluded"_s};
        } else if (coreReady()) {
            auto probing = _roles.smart.probeNodeDetailed(node, stillCurrent);
            const NodeProbeVerdict v = co_await std::move(probing);
            attempt = nodeForceAttemptOf(v.layer == GwLayer::core, v.ok, v.errorCode);
        } else {
            // A core that went away says nothing about the node, so the verdict is untested and
            // not a failure.
            attempt = {NodeForceProbeVerdict::untested, u"core_not_ready"_s};
        }
        if (!alive.ended())
            log(u"probe_result"_s,
                {F{u"id"_s, directive.id}, F{u"node"_s, node}, F{u"attempt"_s, qint64(attemptNo)},
                 F{u"verdict"_s, pelko::enumName(attempt.verdict)},
                 F{u"ok"_s, attempt.verdict == NodeForceProbeVerdict::pass},
                 F{u"ms"_s, qint64((Clock::instance().monotonic() - t0).count())},
                 F{u"why"_s, attempt.why.isEmpty() ? NodeForceValue{} : NodeForceValue{attempt.why}}});
        co_return attempt;
    };
    NodeForceProbeOutcome outcome;
    try {
        auto probing = nodeForceOrderedProbe(
            candidates, probe, stillCurrent,
            [this, alive, id = directive.id](const QString &node, std::chrono::milliseconds wait,
                                             const NodeForceProbeAttempt &attempt) {
                if (!alive.ended())
                    log(u"probe_retry"_s, {F{u"id"_s, id}, F{u"node"_s, node}, F{u"why"_s, attempt.why},
                                           F{u"wait_ms"_s, qint64(wait.count())}});
            });
        outcome = co_await std::move(probing);
    } catch (...) {
        // Without this reset an exception would leave _running set and block later runs of this
        // runner.
        if (!alive.ended()) _running = false;
        throw;
    }
    if (alive.ended()) co_return false;
    _running = false;
    // Evaluated once, after the last suspension, so the log and the decision below agree. A stale
    // run has freed _running but leaves nothing else behind: no execution time, no cool-down, no
    // report.
    const bool current = stillCurrent();
    log(u"probe_end"_s,
        {F{u"id"_s, directive.id}, F{u"winner"_s, optionalField(outcome.winner)},
         F{u"failed"_s, joinedNodes(outcome.failed)}, F{u"untested"_s, joinedNodes(outcome.untested)},
         F{u"skipped"_s, joinedNodes(outcome.skipped)},
         F{u"ms"_s, qint64((Clock::instance().monotonic() - started).count())}, F{u"stale"_s, !current}});
    if (!current) co_return false;
    _session.force.markExecuted(directive);
    // Only failed nodes cool down here; untested and skipped ones stay open to the next run.
    for (const QString &n : outcome.failed) _session.force.cool(directive, n);
    if (outcome.winner) {
        auto switching = switchTo(directive, *outcome.winner, *shape, cause, round);
        co_return co_await std::move(switching);
    }
    // With no winner no node counts as forced any longer, so a later round failure is not taken up
    // by continueAfterFailure.
    _session.force.setForcedNode(std::nullopt);
    QString err = nodeForceFallbackErr(outcome);
    // The reason of the original failure goes in front: a frozen node followed by an unsuccessful
    // probe run gives "frozen;" and then the text derived from the outcome.
    if (after) err = reasonText + u';' + err;
    report(directive, NodeForceResult::fallback, after.value_or(candidates.first()), err);
    co_return false;
}

// Applies the winner along one of two routes. The auto-group route changes the node in the core
// only and writes no restore record; the other changes the group's selection and records the way
// back first. True means the switch succeeded and a new round was asked for.
QCoro::Task<bool> ForcedNodeRunner::switchTo(NodeForceDirective directive, QString node, NodeForceProfile shape,
                                             NodeForceSwitchCause cause, std::optional<int> round) {
    const Lifetime::Token alive = _session.lifetime.token();
    const auto route = nodeForceRouteFor(node, shape);
    if (!route) co_return false;
    const auto currentNode = currentFlowNode(_roles.nodes);
    // Nothing has to move, so no round restarts and the result is false. In an auto group the node
    // is still set in the core, since such a group could otherwise pick another one by itself.
    if (currentNode == node) {
        _session.force.setForcedNode(node);
        if (route->routePath == NodeForcePath::autoGroup)
            runDetached(_roles.switcher.changeProxyCoreOnly(route->group, node, [] { return true; }));
        reportOnce(directive, NodeForceResult::already, node);
        co_return false;
    }
    const bool keep = nodeForceKeepsConnections(cause);
    log(u"switch_start"_s, {F{u"id"_s, directive.id}, F{u"from"_s, optionalField(currentNode)}, F{u"to"_s, node},
                            F{u"path"_s, pelko::enumName(route->routePath)}, F{u"cause"_s, pelko::enumName(cause)},
                            F{u"kept_connections"_s, keep}});
    const auto isCurrent = [this, alive, round] {
        return !alive.ended() && coreReady() && (!round || _session.flow.token() == *round);
    };
    bool ok = false;
    if (route->routePath == NodeForcePath::autoGroup) {
        auto changing = _roles.switcher.changeProxyCoreOnly(route->group, node, isCurrent);
        ok = co_await std::move(changing);
        if (alive.ended()) co_return false;
        if (ok) {
            if (!keep) _roles.switcher.releaseConnections();
            _roles.switcher.updateGroupsDebounce();
        }
    } else {
        const auto previous = _session.force.restore();
        std::optional<NodeForceRestore> next;
        // An earlier record for the same group is kept and only its forced node changes. If A was
        // selected before B was forced and C now follows B, the way back still leads to A, not to
        // B.
        if (previous && previous->group == route->group) next = previous->withForced(node);
        else next = nodeForceRestoreFor(_roles.nodes.lockedNode(), shape, *route, node);
        // Set before the switch, so the way back is on record while the selection changes. A
        // failed switch puts the earlier record back.
        _session.force.setRestore(next);
        _session.pendingSwitchTarget = node;
        auto changing = _roles.switcher.changeProxyUnified(route->group, node, isCurrent, keep);
        ok = co_await std::move(changing);
        if (alive.ended()) co_return false;
        if (!ok) {
            _session.pendingSwitchTarget.reset();
            _session.force.setRestore(previous);
        }
    }
    log(u"switch_done"_s,
        {F{u"id"_s, directive.id}, F{u"to"_s, node}, F{u"ok"_s, ok}, F{u"kept_connections"_s, ok && keep}});
    if (ok) {
        // Set before the round restarts, because continueAfterFailure matches a failing node
        // against it.
        _session.force.setForcedNode(node);
        report(directive, NodeForceResult::applied, node);
        _roles.rounds.restartRound();
        co_return true;
    }
    // A failed switch ends the run without trying a further candidate; the cool-down is what later
    // runs go by.
    _session.force.cool(directive, node);
    report(directive, NodeForceResult::fallback, node, u"switch_failed"_s);
    co_return false;
}

QCoro::Task<bool> ForcedNodeRunner::continueAfterFailure(int token, std::optional<QString> node,
                                                         ConnectFailReason reason) {
    const Lifetime::Token alive = _session.lifetime.token();
    const auto active = _session.force.active();
    // A copy, not a reference: forcedNode() returns the member that is cleared below, and the name
    // is still needed after that.
    const auto forced = _session.force.forcedNode();
    if (!active || !forced || !node || *node != *forced) co_return false;
    // Cooling has to come before run, whose candidate selection asks inCooldown; otherwise the
    // node that just failed would not yet count as cooling.
    _session.force.cool(*active, *forced);
    _session.force.setForcedNode(std::nullopt);
    auto running = run(NodeForceSwitchCause::continuation, *forced, reason, token);
    if (co_await std::move(running)) co_return true;
    // False from run can also mean that a newer round has begun. Going back would then disturb
    // that round, so the token is tested first.
    if (!alive.ended() && !_session.stale(token)) {
        auto back = backToLocal(token, *forced);
        co_return co_await std::move(back);
    }
    co_return false;
}

QCoro::Task<bool> ForcedNodeRunner::backToLocal(int token, QString failed) {
    const Lifetime::Token alive = _session.lifetime.token();
    const auto restore = _session.force.restore();
    // The record applies only if it was made for the node that failed; a record for another node
    // says nothing about this failure.
    if (restore && restore->forced == failed) {
        auto restoring = restoreSelection(*restore, NodeForceSwitchCause::fallbackRestore);
        const bool ok = co_await std::move(restoring);
        // restoreSelection gives false for a selection that was merely persisted, so a new round
        // starts only after a switch in the running core.
        if (ok && !alive.ended() && !_session.stale(token)) {
            _roles.rounds.restartRound();
            co_return true;
        }
        co_return false;
    }
    // The auto-group route leaves no restore record, so undoing it means lifting the pin. No round
    // is restarted for that.
    if (selectedAutoGroup(_roles.nodes)) {
        log(u"unpin_auto"_s, {F{u"failed"_s, failed}});
        _roles.switcher.clearAutoGroupPin();
    }
    co_return false;
}

QCoro::Task<bool> ForcedNodeRunner::restoreSelection(NodeForceRestore restore, NodeForceSwitchCause cause) {
    const Lifetime::Token alive = _session.lifetime.token();
    // The record is used up at the start, whatever comes of it, so nothing else can restore from
    // it during the await below. The parameter is a copy and is not affected.
    _session.force.setRestore(std::nullopt);
    // A group without an entry in the map gives an empty string here.
    const QString now = _roles.nodes.selectedMap().value(restore.group);
    const QString locked = _roles.nodes.lockedNode();
    if (!nodeForceShouldRestore(restore, locked, now)) {
        log(u"restore_skipped"_s, {F{u"group"_s, restore.group}, F{u"prev"_s, restore.prev}, F{u"now"_s, now},
                                   F{u"cause"_s, pelko::enumName(cause)}});
        co_return false;
    }
    const bool keep = nodeForceKeepsConnections(cause);
    log(u"restore_start"_s,
        {F{u"group"_s, restore.group}, F{u"from"_s, restore.forced}, F{u"to"_s, restore.prev},
         F{u"lock"_s, restore.lock}, F{u"cause"_s, pelko::enumName(cause)}, F{u"kept_connections"_s, keep}});
    if (coreReady()) {
        _session.pendingForceRestore = qMakePair(restore.group, restore.prev);
        // The guard is constantly true: going back is not tied to a round or to a directive that
        // is still held.
        auto changing = _roles.switcher.changeProxyUnified(
            restore.group, restore.prev, [] { return true; }, keep);
        const bool ok = co_await std::move(changing);
        if (alive.ended()) co_return false;
        log(u"restore_done"_s, {F{u"group"_s, restore.group}, F{u"to"_s, restore.prev}, F{u"ok"_s, ok},
                                F{u"kept_connections"_s, ok && keep}});
        // A failed switch falls through, so the old selection is at least persisted, just as when
        // the core is not ready.
        if (ok) co_return true;
    }
    log(u"restore_persisted"_s, {F{u"group"_s, restore.group}, F{u"to"_s, restore.prev}});
    _roles.switcher.persistSelection(restore.group, restore.prev);
    // GLOBAL follows only while it still names the forced node. With forced B and prev A, a GLOBAL
    // of B becomes A, while a GLOBAL of C stays.
    if (_roles.nodes.profileSelection(u"GLOBAL"_s) == restore.forced)
        _roles.switcher.persistSelection(u"GLOBAL"_s, restore.prev);
    co_return false;
}

QCoro::Task<> ForcedNodeRunner::release(NodeForceTransition transition, NodeForceDirective ended) {
    // The state has already cleared its forced node by now, so the name comes from the transition;
    // it is empty when no node was forced.
    report(ended, NodeForceResult::released, transition.target.value_or(QString()));
    const auto restore = _session.force.restore();
    if (!restore) co_return;
    // When a successor directive takes over the record, it stays in the state and the selection is
    // not moved back in between.
    if (nodeForceCarryRestore(*restore, _session.force.active(), _roles.nodes.lockedNode())) {
        log(u"restore_carried"_s, {F{u"group"_s, restore->group}, F{u"prev"_s, restore->prev}});
        co_return;
    }
    auto restoring = restoreSelection(*restore, NodeForceSwitchCause::revokeRestore);
    co_await std::move(restoring);
}
