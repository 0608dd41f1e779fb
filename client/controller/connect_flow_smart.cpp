/*
 * Connects the flow to the smart selection engine and the smart switch, translating the flow's
 * arguments and results into theirs. Probes and picks add node types from the current groups and
 * are awaited by the caller, while rechecks and exploration run detached and report nothing back.
 * Detached work may outlast the adapter, so a recheck captures pointers to its collaborators and
 * shares the budget instead of holding this object. Those collaborators must therefore outlive any
 * recheck still running.
 */
#include "controller/connect_flow_smart.h"

#include "common/detached_task.h"
#include "manager/scheduler/scheduler_identity.h"
#include "manager/connect_flow/connect_flow_model.h"
#include "manager/scheduler/smart_select.h"
#include "manager/scheduler/switch_groups.h"

using namespace Qt::StringLiterals;

namespace {

// Not a capturing coroutine lambda: the frame must not refer to a lambda
// object that is gone before it resumes.
QCoro::Task<std::optional<bool>> probeForRecheck(SmartSelectEngine *engine, QString node, QString source,
                                                 NodeTransport transport, std::function<bool()> isCurrent) {
    // The engine's check is three-valued, so the plain bool is wrapped. A recheck always has an
    // answer, so the "none" that probeNodeDetailed can give does not occur here.
    QCoro::Task<std::optional<bool>> probing = engine->probeNode(
        std::move(node), [isCurrent] { return std::optional<bool>(isCurrent()); }, std::move(source), transport);
    co_return co_await std::move(probing);
}

}  // namespace

// The roles are copied into _roles, not moved, because the switch is built from the same argument
// afterwards.
ProgramSmartSelect::ProgramSmartSelect(SmartSelectEngine &engine, const SchedulerIdentityState &identity, Roles roles,
                                       ConnectFlow &flow)
    : _engine(engine), _identity(identity), _roles(roles), _flow(flow),
      _switch(std::make_unique<SmartSwitch>(roles, flow, engine)) {}

void ProgramSmartSelect::takeUndoButton() {
    SmartSwitch *sw = _switch.get();
    const Lifetime::Token alive = _lifetime.token();
    // Replaces whatever handler the flow had. The undo runs detached, so the button press returns
    // without waiting for it to finish.
    _flow.onUndoSwitch = [sw, alive](const ConnectSwitchInfo &info) {
        if (!alive.ended()) runDetached(sw->undo(info));
    };
}

ProgramSmartSelect::~ProgramSmartSelect() {
    // The handler stays in the flow after this object is gone, so it captures the screen and not
    // this. It is installed even if takeUndoButton was never called.
    _flow.onUndoSwitch = [screen = &_roles.screen](const ConnectSwitchInfo &) {
        screen->setSwitchNotice(std::nullopt);
    };
}

NodeTransport ProgramSmartSelect::transportOf(const QString &node) const {
    // A node missing from the current groups yields the map's default type, which is then
    // converted like any other.
    return transportOfProxyType(switch_groups::candidateTypes(_roles.nodes.groups()).value(node));
}

QCoro::Task<NodeProbeVerdict> ProgramSmartSelect::probeNodeDetailed(QString node, std::function<bool()> stillCurrent) {
    // Looked up before node is moved into the engine call below, which leaves it unspecified.
    const NodeTransport transport = transportOf(node);
    auto isCurrent = [stillCurrent = std::move(stillCurrent)]() -> std::optional<bool> {
        // No callback is passed on as "none", which differs from false: false says the probe is no
        // longer current.
        if (!stillCurrent) return std::nullopt;
        return stillCurrent();
    };
    QCoro::Task<NodeProbeVerdict> probing =
        _engine.probeNodeDetailed(std::move(node), std::move(isCurrent), u"pick"_s, transport);
    co_return co_await std::move(probing);
}

QCoro::Task<RoutePick> ProgramSmartSelect::pickBest(QStringList candidates, QSet<QString> tried) {
    QCoro::Task<SmartPickResult> picking =
        _engine.pickBest(std::move(candidates), std::move(tried), switch_groups::candidateTypes(_roles.nodes.groups()),
                         _roles.engine.testUrl());
    // Node types and test URL were read when the pick began, so a change of groups during the wait
    // does not affect it. Only the picked node and the fallback go back to the flow.
    const SmartPickResult pick = co_await std::move(picking);
    co_return RoutePick{pick.picked, pick.fallback};
}

// Three answers: no fresh record gives none, a recorded failure gives false and a recorded success
// gives true. Callers must not read none as a failure.
std::optional<bool> ProgramSmartSelect::freshRecord(const QString &node) const {
    const std::optional<NodeProbeRecord> record = _engine.freshRecord(node);
    if (!record) return std::nullopt;
    return record->success;
}

QCoro::Task<bool> ProgramSmartSelect::maybeSmartSwitch(ConnectFailReason reason) {
    // The switch learns only whether data froze: dataFrozen passes true, and every other reason
    // passes false.
    QCoro::Task<bool> switching = _switch->maybeSwitch(reason == ConnectFailReason::dataFrozen);
    co_return co_await std::move(switching);
}

// Takes a snapshot of the round's token, the generation and the digest, then lets the budget run
// the probe against it. Without a node or an applied configuration there is nothing to tie the
// result to, so no run starts.
void ProgramSmartSelect::recheckNode(QString node, QString source) {
    if (node.isEmpty()) return;
    const SchedulerIdentityState *identity = &_identity;
    const qint64 generation = identity->generation();
    const std::optional<QString> digest = identity->appliedConfigSha256();
    if (!digest) return;
    const FlowEngine *engineState = &_roles.engine;
    ConnectFlow *flow = &_flow;
    const int token = flow->token();
    // A new check round ends the currency of a recheck, as a new generation
    // or digest of the applied configuration does.
    auto allowed = [identity, engineState, flow, token, generation, digest] {
        // Every condition must hold. For example, a recheck begun at token 7 stops being allowed
        // once the flow's token is 8, even if the engine is still connected with the same
        // configuration.
        return !engineState->exiting() && engineState->isStarted() &&
               engineState->coreStatus() == CoreStatus::connected && flow->token() == token &&
               identity->generation() == generation && identity->appliedConfigSha256() == digest;
    };
    SmartSelectEngine *engine = &_engine;
    const NodeTransport transport = transportOf(node);
    // Only describes the probe: nothing is measured until the budget calls this with its own
    // currency check.
    auto task = [engine, node, source, transport](std::function<bool()> isCurrent) {
        return probeForRecheck(engine, node, source, transport, std::move(isCurrent));
    };
    // The budget is shared with the run, which may outlast this adapter.
    runDetached([](std::shared_ptr<NodeRecheckBudget> budget, std::function<bool()> allowedFn,
                   std::function<QCoro::Task<std::optional<bool>>(std::function<bool()>)> taskFn) -> QCoro::Task<> {
        // All that the coroutine uses arrives as parameters, which live in its frame. Captures
        // would belong to the temporary lambda, which is gone once this statement ends.
        QCoro::Task<std::optional<bool>> running = budget->run(std::move(allowedFn), std::move(taskFn));
        (void)co_await std::move(running);
    }(_recheck, std::move(allowed), std::move(task)));
}

void ProgramSmartSelect::exploreOne(QStringList candidates) {
    runDetached(_engine.exploreOne(std::move(candidates), switch_groups::candidateTypes(_roles.nodes.groups())));
}

// Goes further than onSmartSwitchReset, which resets only the switch: the engine is told of the
// end and the recheck budget is invalidated too. The budget object itself is kept for the next
// session.
void ProgramSmartSelect::onSmartSessionEnd() {
    _switch->reset();
    _engine.onSessionEnd();
    _recheck->invalidate();
}
