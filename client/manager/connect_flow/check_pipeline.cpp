/*
 * Runs one round of connection checks and records the outcome of each as a step of the flow. A
 * round checks how traffic enters (the TUN adapter in enhanced mode, else the system proxy), finds
 * the current node, tests that it answers and then probes whether data passes. Failures of the
 * node or the data go to fallbackChain, where a recovery may take over. The session is shared with
 * other rounds and may change during any wait, so results are used only after checking that the
 * round's token still counts.
 */
#include "manager/connect_flow/check_pipeline.h"

#include "common/caught.h"
#include "common/clock.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "common/future_ext.h"
#include "manager/connect_flow/flow_measures.h"
#include "manager/connect_flow/flow_node_reads.h"
#include "manager/connect_flow/flow_reporter.h"
#include "manager/connect_flow/flow_roles.h"
#include "manager/connect_flow/flow_session.h"
#include "manager/forced_node/forced_node_runner.h"
#include "manager/connect_flow/route_failover_runner.h"
#include "manager/connect_flow/connect_flow_model.h"

#include <exception>

using namespace Qt::StringLiterals;
using namespace std::chrono;
using S = ConnectStepStatus;
using Id = ConnectStepId;

namespace {

ConnectStepExtras checkExtras(QString detail, std::optional<ConnectFailReason> reason = std::nullopt,
                              std::optional<ConnectRepair> repair = std::nullopt) {
    ConnectStepExtras e;
    e.detail = std::move(detail);
    e.reason = reason;
    e.repair = repair;
    return e;
}

void pipelineLog(const QString &line) { CommonPrint::instance().log(line); }

}  // namespace

CheckPipeline::CheckPipeline(FlowSession &session, Roles roles, Fallbacks fallbacks, FlowReporter &reporter)
    : _session(session), _roles(roles), _fallbacks(fallbacks), _reporter(reporter) {}

// Claims the session's one automatic restart. The flag is set before the restart begins, so a
// second caller is refused even while the first is still under way. True means started, not
// finished, because the task runs detached; false leaves the failure for the caller to show.
bool CheckPipeline::restartOnce(const QString &why) {
    if (_session.coreRestarted) return false;
    _session.coreRestarted = true;
    _session.autoRepairedNext = true;
    pipelineLog(why);
    runDetached(_roles.engine.restartCore());
    return true;
}

QCoro::Task<> CheckPipeline::run(int token) {
    // Held in the coroutine's own frame, so it can be asked after a wait without touching this
    // object. That is why ended() stands before stale() in the tests below: stale() reads the
    // session.
    const Lifetime::Token alive = _session.lifetime.token();
    ConnectFlow &flow = _session.flow;
    const bool enhanced = flow.state().enhanced;
    flow.setStep(token, Id::core, S::ok);
    _registryNoteLogged = false;
    try {
        // Each path through the body ends in a break, so it runs once; break is the way out to the
        // common ending after the try.
        for (;;) {
            if (enhanced) {
                auto checking = checkAdapter(token);
                const bool up = co_await std::move(checking);
                if (alive.ended() || _session.stale(token)) break;
                // checkAdapter has already marked the failed steps. If the session's restart is
                // spent, nothing more happens here and the round simply ends.
                if (!up) {
                    restartOnce(u"[connect-flow] TUN adapter missing, auto-restarting core (once per session)"_s);
                    break;
                }
            } else {
                // Gives no result back: a proxy that stays unapplied fails its own step, but the
                // node is still looked up and tested.
                auto checking = checkSystemProxy(token);
                co_await std::move(checking);
                if (alive.ended() || _session.stale(token)) break;
            }
            auto resolving = resolveCurrentNode(token);
            const auto node = co_await std::move(resolving);
            if (alive.ended() || _session.stale(token)) break;
            // The flag is cleared before the wait, so the forced switch is tried once; without a
            // node it stays set for a later round. If the switch does not take over, the normal
            // test goes on with the node found above.
            if (_session.forceOnFirstCheck && node) {
                _session.forceOnFirstCheck = false;
                flow.setStep(token, Id::nodeReach, S::running);
                auto forcing = _fallbacks.forced.run(NodeForceSwitchCause::connect, std::nullopt, std::nullopt, token);
                const bool took = co_await std::move(forcing);
                if (alive.ended() || took || _session.stale(token)) break;
            }
            auto reaching = checkNodeReach(token, node);
            const bool reached = co_await std::move(reaching);
            if (alive.ended() || _session.stale(token)) break;
            if (reached) {
                auto probing = checkDataFlow(token, enhanced, node);
                co_await std::move(probing);
                break;
            }
            // checkNodeReach leaves its step running when it fails, so the failure is shown only
            // once every recovery has declined.
            auto falling = fallbackChain(token, node, ConnectFailReason::nodeUnreachable);
            const bool took = co_await std::move(falling);
            if (alive.ended() || took || _session.stale(token)) break;
            flow.setStep(
                token, Id::nodeReach, S::fail,
                checkExtras(node.value_or(QString()), ConnectFailReason::nodeUnreachable, ConnectRepair::switchNode));
            // No data probe runs without a reachable node, so this step takes over the node's
            // reason.
            flow.setStep(token, Id::dataFlow, S::fail,
                         checkExtras({}, ConnectFailReason::nodeUnreachable, ConnectRepair::switchNode));
            break;
        }
    } catch (const std::exception &e) {
        if (!alive.ended()) pipelineLog(u"[connect-flow] pipeline exception: "_s + QString::fromUtf8(e.what()));
    } catch (...) {
        // No std::exception: a fault of something the round called.
        reportCaught(u"[connect-flow] pipeline exception"_s);
    }
    // Reached after a break and after a caught exception alike, so a round that threw is still
    // finished if its token counts.
    if (alive.ended()) co_return;
    // A dropped round touches nothing more; the line tells a support log why
    // its steps stopped where they did.
    if (_session.stale(token))
        pipelineLog(u"[connect-flow] round "_s + QString::number(token) + u" dropped: stopped or replaced"_s);
    else flow.finish(token);
}

// Offers a failure to the forced switch, the route failover and the smart switch, in that order,
// stopping at the first that accepts. True means the caller must write no more steps, either
// because a recovery took over or because the round is over; false means all three declined.
QCoro::Task<bool> CheckPipeline::fallbackChain(int token, std::optional<QString> node, ConnectFailReason reason) {
    const Lifetime::Token alive = _session.lifetime.token();
    auto continuing = _fallbacks.forced.continueAfterFailure(token, node, reason);
    if (co_await std::move(continuing)) co_return true;
    if (alive.ended() || _session.stale(token)) co_return true;
    auto failingOver = _fallbacks.route.tryFailover(token, reason, node);
    if (co_await std::move(failingOver)) co_return true;
    if (alive.ended() || _session.stale(token)) co_return true;
    auto switching = _roles.smart.maybeSmartSwitch(reason);
    if (co_await std::move(switching)) co_return true;
    if (alive.ended() || _session.stale(token)) co_return true;
    co_return false;
}

// False stands for a missing adapter and also for a round that ended meanwhile, so the caller must
// test for the latter before acting on it.
QCoro::Task<bool> CheckPipeline::checkAdapter(int token) {
    const Lifetime::Token alive = _session.lifetime.token();
    ConnectFlow &flow = _session.flow;
    flow.setStep(token, Id::adapterAuth, S::running);
    bool authorised = false;
    try {
        auto asking = _roles.system.helperRunning();
        authorised = co_await std::move(asking);
    } catch (...) {
        logCaught(u"[connect-flow] helper service query"_s);
        authorised = false;
    }
    if (alive.ended()) co_return false;
    // A helper that does not answer leaves this step running, not failed: an adapter that turns up
    // below still makes it ok, and only a missing one turns it into a failure.
    flow.setStep(token, Id::adapterAuth, authorised ? S::ok : S::running);
    flow.setStep(token, Id::adapterUp, S::running);
    std::optional<QString> address;
    // Up to adapterTries lookups, with a pause after each miss, the last included. An exception
    // counts as a miss.
    for (int i = 0; i < _session.timing.adapterTries; ++i) {
        if (alive.ended() || _session.stale(token)) co_return false;
        try {
            auto finding = _roles.system.findOwnTunAdapterIp();
            address = co_await std::move(finding);
        } catch (...) {
            logCaught(u"[connect-flow] adapter list"_s);
            address.reset();
        }
        if (alive.ended()) co_return false;
        if (address) break;
        co_await sleepFor(_session.timing.adapterGap);
    }
    if (alive.ended()) co_return false;
    if (!address) {
        // A rival adapter only fills in the step's detail. The repair depends on the helper:
        // reconnect if it was running, otherwise reauthorize.
        std::optional<QString> rival;
        try {
            auto detecting = _roles.system.detectRivalVpnAdapter();
            rival = co_await std::move(detecting);
        } catch (...) {
            logCaught(u"[connect-flow] rival adapter check"_s);
            rival.reset();
        }
        if (alive.ended()) co_return false;
        if (!authorised)
            flow.setStep(token, Id::adapterAuth, S::fail,
                         checkExtras({}, ConnectFailReason::helperNotRunning, ConnectRepair::reauthorize));
        flow.setStep(token, Id::adapterUp, S::fail,
                     checkExtras(rival.value_or(QString()), ConnectFailReason::adapterMissing,
                                 authorised ? ConnectRepair::reconnect : ConnectRepair::reauthorize));
        co_return false;
    }
    flow.setStep(token, Id::adapterAuth, S::ok);
    flow.setStep(token, Id::adapterUp, S::ok, checkExtras(*address));
    co_return true;
}

// Polls until the proxy is applied or the limit has passed. False can also mean that the round
// ended, which callers have to tell apart themselves.
QCoro::Task<bool> CheckPipeline::waitProxyApplied(int token, int port, milliseconds limit) {
    const Lifetime::Token alive = _session.lifetime.token();
    const auto deadline = Clock::instance().monotonic() + limit;
    // A state that cannot be read counts as applied, so a failed read never blocks the connection;
    // the note is logged once a round, since run resets the flag. The coroutine reads its captures
    // through this closure, which must therefore outlive each call, as it does by being a local of
    // the awaiting function.
    const auto check = [this, alive, port]() -> QCoro::Task<bool> {
        auto reading = _roles.system.systemProxyApplied(port);
        const Result<bool> applied = co_await std::move(reading);
        if (applied) co_return *applied;
        if (!alive.ended() && !_registryNoteLogged) {
            _registryNoteLogged = true;
            pipelineLog(u"[connect-flow] "_s + applied.error() + u", not holding the connection up"_s);
        }
        co_return true;
    };
    while (Clock::instance().monotonic() < deadline) {
        if (alive.ended() || _session.stale(token)) co_return false;
        if (co_await check()) co_return true;
        if (alive.ended()) co_return false;
        co_await sleepFor(_session.timing.proxyPoll);
    }
    if (alive.ended()) co_return false;
    // One last look after the deadline catches a proxy applied during the final pause, and gives
    // even a zero limit one check.
    co_return co_await check();
}

QCoro::Task<> CheckPipeline::checkSystemProxy(int token) {
    const Lifetime::Token alive = _session.lifetime.token();
    ConnectFlow &flow = _session.flow;
    flow.setStep(token, Id::proxyApply, S::running);
    const int port = _roles.engine.mixedPort();
    auto waiting = waitProxyApplied(token, port, _session.timing.proxyFirstWait);
    bool applied = co_await std::move(waiting);
    if (alive.ended() || _session.stale(token)) co_return;
    // One reclaim is made, with a wait limit of its own, before the step fails. The port was read
    // once above, so both waits, the reclaim and the address shown agree on it.
    if (!applied) {
        pipelineLog(u"[connect-flow] system proxy not applied, reclaiming"_s);
        _roles.system.startProxy(port);
        auto waitingAgain = waitProxyApplied(token, port, _session.timing.proxySecondWait);
        applied = co_await std::move(waitingAgain);
        if (alive.ended()) co_return;
        if (!applied) {
            flow.setStep(token, Id::proxyApply, S::fail,
                         checkExtras({}, ConnectFailReason::proxyNotApplied, ConnectRepair::reapplyProxy));
            co_return;
        }
    }
    flow.setStep(token, Id::proxyApply, S::ok, checkExtras(u"127.0.0.1:"_s + QString::number(port)));
}

// Nothing comes back when the tries run out or the round ends. In a live round checkNodeReach then
// reports a missing node as unreachable, which leads to the fallbacks.
QCoro::Task<std::optional<QString>> CheckPipeline::resolveCurrentNode(int token) {
    const Lifetime::Token alive = _session.lifetime.token();
    for (int i = 0; i < _session.timing.nodeTries; ++i) {
        if (alive.ended() || _session.stale(token)) co_return std::nullopt;
        if (auto node = currentFlowNode(_roles.nodes)) co_return node;
        co_await sleepFor(_session.timing.nodeGap);
    }
    co_return std::nullopt;
}

QCoro::Task<bool> CheckPipeline::checkNodeReach(int token, std::optional<QString> node) {
    const Lifetime::Token alive = _session.lifetime.token();
    _session.flow.setStep(token, Id::nodeReach, S::running);
    if (!node) co_return false;
    // Two attempts at most; each one notes its own attribution, success included.
    for (int attempt = 0; attempt < 2 && !_session.stale(token); ++attempt) {
        LimitedDelay answer;
        try {
            auto measuring = limitedDelay(_roles.engine, *node, _session.timing.delayLimit);
            answer = co_await std::move(measuring);
        } catch (...) {
            logCaught(u"[connect-flow] delay test of "_s + *node);
            answer = {};
        }
        if (alive.ended() || _session.stale(token)) co_return false;
        const std::optional<Delay> &delay = answer.delay;
        // No delay at all means the core gave no answer, by timeout, silence or an exception, so
        // the core is blamed and not the node.
        if (!delay) {
            _reporter.noteAttribution(Id::nodeReach, GwLayer::core,
                                      answer.timedOut ? u"core_timeout"_s : u"core_silent"_s, node);
            continue;
        }
        // Only a positive delay counts as reached; an absent value and 0 both go on to the error
        // code below.
        if (delay->value.value_or(0) > 0) {
            _reporter.noteAttribution(Id::nodeReach, GwLayer::none, {}, node);
            _session.flow.setStep(token, Id::nodeReach, S::ok,
                                  checkExtras(*node + u" · "_s + QString::number(*delay->value) + u"ms"_s));
            co_return true;
        }
        QString code = delay->err.value_or(QString()).trimmed();
        if (code.isEmpty()) code = u"node_unreachable"_s;
        _reporter.noteAttribution(Id::nodeReach, gwLayerFromCore(delay->err, delay->phase), code.left(40), node);
    }
    co_return false;
}

QCoro::Task<> CheckPipeline::checkDataFlow(int token, bool enhanced, std::optional<QString> node) {
    const Lifetime::Token alive = _session.lifetime.token();
    ConnectFlow &flow = _session.flow;
    const milliseconds limit = _session.timing.probeLimit;
    flow.setStep(token, Id::dataFlow, S::running);
    if (node) _roles.smart.recheckNode(*node, u"flow"_s);
    // In enhanced mode the direct probe shows whether the TUN route really carries traffic;
    // otherwise the probe goes through the mixed port.
    auto probing = limitedDataProbe(_roles.system, _roles.engine, enhanced ? ProbeVia::direct : ProbeVia::mixed, limit);
    const DataProbeResult first = co_await std::move(probing);
    if (alive.ended() || _session.stale(token)) co_return;
    if (first.ok) {
        if (node) queueSessionProbe(_roles.reports, _roles.nodes, *node, first.bytes, first.ms, true, u"flow"_s);
        // Bytes are rounded to whole KB: 51200 shows as 50KB, 500 as 0KB.
        flow.setStep(token, Id::dataFlow, S::ok,
                     checkExtras(QString::number(qRound(double(first.bytes) / 1024.0)) + u"KB · "_s +
                                 QString::number(first.ms) + u"ms"_s));
        co_return;
    }
    if (enhanced) {
        // Tells a broken route from a bad node: if data passes through the mixed port but not
        // directly, the route is at fault, and a core restart is tried instead of the fallbacks.
        // The step is marked failed only when that restart is already spent.
        auto probingMixed = limitedDataProbe(_roles.system, _roles.engine, ProbeVia::mixed, limit);
        const DataProbeResult second = co_await std::move(probingMixed);
        if (alive.ended() || _session.stale(token)) co_return;
        if (second.ok) {
            _reporter.noteAttribution(Id::dataFlow, GwLayer::core, u"route_not_taken"_s, node);
            if (!restartOnce(
                    u"[connect-flow] TUN route not taking over (mixed OK, direct dead), auto-restarting core"_s))
                flow.setStep(token, Id::dataFlow, S::fail,
                             checkExtras({}, ConnectFailReason::tunRouteBroken, ConnectRepair::reconnect));
            co_return;
        }
    }
    QString code = first.errCode;
    // A negative byte count stands for an inconclusive probe, zero or more for data that stopped.
    // The code from the probe itself goes first, and the report sends any negative count as -1.
    if (code.isEmpty()) code = first.bytes < 0 ? u"inconclusive"_s : u"frozen"_s;
    _reporter.noteAttribution(Id::dataFlow, first.layer, code, node);
    if (node)
        queueSessionProbe(_roles.reports, _roles.nodes, *node, first.bytes < 0 ? -1 : first.bytes, first.ms, false,
                          u"flow"_s, first.layer, code);
    // The fallbacks get dataFrozen even for an inconclusive probe; the two are told apart only in
    // the step below, which ends as a warning because the node did answer its delay test.
    auto falling = fallbackChain(token, node, ConnectFailReason::dataFrozen);
    if (co_await std::move(falling)) co_return;
    if (alive.ended() || _session.stale(token)) co_return;
    flow.setStep(token, Id::dataFlow, S::warn,
                 checkExtras({}, first.bytes < 0 ? ConnectFailReason::dataInconclusive : ConnectFailReason::dataFrozen,
                             ConnectRepair::switchNode));
}
