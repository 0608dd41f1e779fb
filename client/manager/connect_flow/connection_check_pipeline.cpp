/*
 * Runs a check round as a chain of coroutines: adapter or system proxy, current node, delay test,
 * then a data probe, with the fallback chain behind the last two. The health tick reuses the delay
 * test call and the probe between rounds, but only asks for a new round and sets no step itself.
 * After an await the code tests a copy of _alive before it touches members, and the token before
 * it acts for the round. _coreRestartedThisSession is shared by the adapter and data steps, so
 * they have one automatic restart between them.
 */
#include "manager/connect_flow/connection_check_pipeline.h"

#include "common/antiblock/gw_layer.h"
#include "common/caught.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "common/future_ext.h"
#include "manager/connect_flow/connect_flow_manager.h"
#include "manager/connect_flow/flow_outcomes.h"

#include <exception>

using namespace Qt::StringLiterals;
using namespace std::chrono;
using S = ConnectStepStatus;
using Id = ConnectStepId;

namespace {

ConnectStepExtras extras(QString detail, std::optional<ConnectFailReason> reason = std::nullopt,
                         std::optional<ConnectRepair> repair = std::nullopt) {
    ConnectStepExtras e;
    e.detail = std::move(detail);
    e.reason = reason;
    e.repair = repair;
    return e;
}

// Wrapping the result leaves nullopt free to mean that no answer came, which differs from a Delay
// that arrived with an error or a zero value.
QCoro::Task<std::optional<Delay>> asOptional(QCoro::Task<Delay> task) { co_return co_await task; }

}  // namespace

// The loop body runs at most once: every path breaks, which gives all early exits one way to the
// finish call at the end.
QCoro::Task<> ConnectFlowManager::_runChecks(int token) {
    // A copy held in the coroutine frame, so the flag can still be read after the manager itself
    // is gone.
    const auto alive = _alive;
    const bool enhanced = _flow.state().enhanced;
    _flow.setStep(token, Id::core, S::ok);
    // Reset per round, so the note about unreadable proxy settings is logged at most once in each.
    _registryNoteLogged = false;
    try {
        for (;;) {
            if (enhanced) {
                auto awaited1 = checkAdapter(token);
                const bool up = co_await awaited1;
                // checkAdapter also returns false for a stale round, so this test has to come
                // before the result is used; otherwise an overtaken round could restart the
                // engine.
                if (!*alive || stale(token)) break;
                if (!up) {
                    if (!_coreRestartedThisSession) {
                        _coreRestartedThisSession = true;
                        // Marks the next round as following an automatic repair. The restart is
                        // detached, so this round ends without waiting for it.
                        _autoRepairedNext = true;
                        log(u"[connect-flow] TUN adapter missing, auto-restarting core (once per session)"_s);
                        runDetached(_host.restartCore());
                    }
                    break;
                }
            } else {
                // The result is not looked at: with a failed proxy step the node and data checks
                // still run, and the phase stays failed because of that step.
                auto awaited2 = checkSystemProxy(token);
                co_await awaited2;
                if (!*alive || stale(token)) break;
            }
            auto awaited3 = resolveCurrentNode(token);
            const auto node = co_await awaited3;
            if (!*alive || stale(token)) break;
            if (_forceOnFirstCheck && node) {
                // Cleared only once a node is known; a round that finds none leaves the forced
                // node check to a later one.
                _forceOnFirstCheck = false;
                _flow.setStep(token, Id::nodeReach, S::running);
                auto awaited4 = _runForce(NodeForceSwitchCause::connect, std::nullopt, std::nullopt, token);
                const bool took = co_await awaited4;
                // True from _runForce means the forced node logic took over, so the delay test of
                // the old node is skipped.
                if (!*alive || took || stale(token)) break;
            }
            auto awaited5 = checkNodeReach(token, node);
            const bool reached = co_await awaited5;
            if (!*alive || stale(token)) break;
            if (reached) {
                auto awaited6 = checkDataFlow(token, enhanced, node);
                co_await awaited6;
                break;
            }
            // Tried before the step is marked as failed, so the user sees no failure while another
            // node can still take over.
            auto awaited7 = fallbackChain(token, node, ConnectFailReason::nodeUnreachable);
            const bool took = co_await awaited7;
            if (!*alive || took || stale(token)) break;
            _flow.setStep(
                token, Id::nodeReach, S::fail,
                extras(node.value_or(QString()), ConnectFailReason::nodeUnreachable, ConnectRepair::switchNode));
            // The data probe did not run, but the step gets the same reason instead of staying
            // pending.
            _flow.setStep(token, Id::dataFlow, S::fail,
                          extras({}, ConnectFailReason::nodeUnreachable, ConnectRepair::switchNode));
            break;
        }
    } catch (const std::exception &e) {
        if (*alive) log(u"[connect-flow] pipeline exception: "_s + QString::fromUtf8(e.what()));
    } catch (...) {
        // No std::exception: a fault of something the round called.
        reportCaught(u"[connect-flow] pipeline exception"_s);
    }
    // Reached after an exception too, where it turns steps left open into a failed phase instead
    // of an endless checking one. For a stale token finish does nothing.
    if (*alive) _flow.finish(token);
}

// The three fallbacks are awaited one after another, and the next is asked only if the one before
// declined. Returning true for a stale round as well lets callers simply stop on true, without
// marking steps as failed.
QCoro::Task<bool> ConnectFlowManager::fallbackChain(int token, std::optional<QString> node, ConnectFailReason reason) {
    const auto alive = _alive;
    auto awaited8 = _maybeForceContinue(token, node, reason);
    if (co_await awaited8) co_return true;
    if (!*alive || stale(token)) co_return true;
    auto awaited9 = _maybeRouteFailover(token, reason, node);
    if (co_await awaited9) co_return true;
    if (!*alive || stale(token)) co_return true;
    auto awaited10 = _host.maybeSmartSwitch(reason);
    if (co_await awaited10) co_return true;
    if (!*alive || stale(token)) co_return true;
    co_return false;
}

QCoro::Task<bool> ConnectFlowManager::checkAdapter(int token) {
    const auto alive = _alive;
    _flow.setStep(token, Id::adapterAuth, S::running);
    bool authorised = false;
    try {
        auto awaited11 = _host.helperRunning();
        authorised = co_await awaited11;
    } catch (...) {
        logCaught(u"[connect-flow] helper service query"_s);
        // A failed query counts as a helper that is not running, which alone does not fail the
        // round.
        authorised = false;
    }
    if (!*alive) co_return false;
    // Without the helper the step stays running, not failed: if the adapter turns up below, it is
    // set to ok after all.
    _flow.setStep(token, Id::adapterAuth, authorised ? S::ok : S::running);
    _flow.setStep(token, Id::adapterUp, S::running);
    std::optional<QString> address;
    // Polls because the adapter may appear late. With 3 tries there are up to 3 queries, each
    // unsuccessful one followed by a gap, and the loop ends at the first address found.
    for (int i = 0; i < _timing.adapterTries; ++i) {
        if (!*alive || stale(token)) co_return false;
        try {
            auto awaited12 = _host.findOwnTunAdapterIp();
            address = co_await awaited12;
        } catch (...) {
            logCaught(u"[connect-flow] adapter list"_s);
            // A query that throws counts as one try without an address.
            address.reset();
        }
        if (!*alive) co_return false;
        if (address) break;
        co_await sleepFor(_timing.adapterGap);
    }
    if (!*alive) co_return false;
    if (!address) {
        // Looked up only when the own adapter is missing; its name, if there is one, becomes the
        // detail of the failed step.
        std::optional<QString> rival;
        try {
            auto awaited13 = _host.detectRivalVpnAdapter();
            rival = co_await awaited13;
        } catch (...) {
            logCaught(u"[connect-flow] rival adapter check"_s);
            rival.reset();
        }
        if (!*alive) co_return false;
        if (!authorised)
            _flow.setStep(token, Id::adapterAuth, S::fail,
                          extras({}, ConnectFailReason::helperNotRunning, ConnectRepair::reauthorize));
        // The repair follows the cause: with the helper running an engine restart is offered,
        // without it a new authorization comes first.
        _flow.setStep(token, Id::adapterUp, S::fail,
                      extras(rival.value_or(QString()), ConnectFailReason::adapterMissing,
                             authorised ? ConnectRepair::reconnect : ConnectRepair::reauthorize));
        co_return false;
    }
    _flow.setStep(token, Id::adapterAuth, S::ok);
    _flow.setStep(token, Id::adapterUp, S::ok, extras(*address));
    co_return true;
}

QCoro::Task<bool> ConnectFlowManager::waitProxyApplied(int token, int port, milliseconds limit) {
    const auto alive = _alive;
    const auto deadline = Clock::instance().monotonic() + limit;
    // Captures of a coroutine lambda live in the lambda object, not in the coroutine frame, so it
    // is kept in a named local that outlasts each awaited call.
    const auto check = [this, alive, port]() -> QCoro::Task<bool> {
        auto awaited14 = _host.systemProxyApplied(port);
        const auto applied = co_await awaited14;
        if (!applied && *alive && !_registryNoteLogged) {
            _registryNoteLogged = true;
            log(u"[connect-flow] system proxy settings unreadable, not holding the connection up"_s);
        }
        // Settings that cannot be read count as applied, so that a failed read does not block the
        // connection.
        co_return applied.value_or(true);
    };
    while (Clock::instance().monotonic() < deadline) {
        if (!*alive || stale(token)) co_return false;
        if (co_await check()) co_return true;
        if (!*alive) co_return false;
        co_await sleepFor(_timing.proxyPoll);
    }
    if (!*alive) co_return false;
    // A last look after the deadline catches a change made during the final sleep; it also means a
    // limit of zero still checks once.
    co_return co_await check();
}

QCoro::Task<> ConnectFlowManager::checkSystemProxy(int token) {
    const auto alive = _alive;
    _flow.setStep(token, Id::proxyApply, S::running);
    const int port = _host.mixedPort();
    auto awaited15 = waitProxyApplied(token, port, _timing.proxyFirstWait);
    bool applied = co_await awaited15;
    // A stale wait returns false too; without this test an overtaken round would set the system
    // proxy again.
    if (!*alive || stale(token)) co_return;
    if (!applied) {
        log(u"[connect-flow] system proxy not applied, reclaiming"_s);
        // The proxy is set again only once per round, then given a second wait before the step
        // fails.
        _host.startProxy(port, _host.bypassDomain());
        auto awaited16 = waitProxyApplied(token, port, _timing.proxySecondWait);
        applied = co_await awaited16;
        if (!*alive) co_return;
        if (!applied) {
            _flow.setStep(token, Id::proxyApply, S::fail,
                          extras({}, ConnectFailReason::proxyNotApplied, ConnectRepair::reapplyProxy));
            co_return;
        }
    }
    _flow.setStep(token, Id::proxyApply, S::ok, extras(u"127.0.0.1:"_s + QString::number(port)));
}

// Polls, since the node in use may not be known right after connecting. An empty result means
// either that the tries ran out or that the round is stale, so the caller tests the token again.
QCoro::Task<std::optional<QString>> ConnectFlowManager::resolveCurrentNode(int token) {
    const auto alive = _alive;
    for (int i = 0; i < _timing.nodeTries; ++i) {
        if (!*alive || stale(token)) co_return std::nullopt;
        if (auto node = _currentNode()) co_return node;
        co_await sleepFor(_timing.nodeGap);
    }
    co_return std::nullopt;
}

// Returns false without marking the step as failed; it stays running while the caller tries the
// fallbacks.
QCoro::Task<bool> ConnectFlowManager::checkNodeReach(int token, std::optional<QString> node) {
    const auto alive = _alive;
    _flow.setStep(token, Id::nodeReach, S::running);
    if (!node) co_return false;
    const QString url = _host.testUrl();
    // Two attempts, so that a single lost test does not send the round to the fallbacks.
    for (int attempt = 0; attempt < 2 && !stale(token); ++attempt) {
        bool timedOut = false;
        std::optional<Delay> delay;
        try {
            auto task = asOptional(_host.getDelay(url, *node));
            delay =
                co_await FutureExt::withTimeout<std::optional<Delay>>(std::move(task), _timing.delayLimit, [&timedOut] {
                    // The limit and an exception both leave delay empty; this flag keeps them
                    // apart as core_timeout and core_silent.
                    timedOut = true;
                    return std::optional<Delay>();
                });
        } catch (...) {
            logCaught(u"[connect-flow] delay test of "_s + *node);
            delay.reset();
        }
        if (!*alive || stale(token)) co_return false;
        if (!delay) {
            _noteAttribution(Id::nodeReach, GwLayer::core, timedOut ? u"core_timeout"_s : u"core_silent"_s, node);
            continue;
        }
        // A missing value and 0 both count as unreachable; 85 gives ok with the detail "85ms"
        // after the node name.
        if (delay->value.value_or(0) > 0) {
            _noteAttribution(Id::nodeReach, GwLayer::none, {}, node);
            _flow.setStep(token, Id::nodeReach, S::ok,
                          extras(*node + u" · "_s + QString::number(*delay->value) + u"ms"_s));
            co_return true;
        }
        QString code = delay->err.value_or(QString()).trimmed();
        if (code.isEmpty()) code = u"node_unreachable"_s;
        // An answer without a usable delay is attributed by its own error and phase, with the code
        // cut to 40 characters. The loop then goes on to the second attempt.
        _noteAttribution(Id::nodeReach, gwLayerFromCore(delay->err, delay->phase), code.left(40), node);
    }
    co_return false;
}

// The limit is passed to the probe and enforced around it as well, so a probe that overruns still
// yields a timeout result and the round goes on.
QCoro::Task<DataProbeResult> ConnectFlowManager::limitedProbe(ProbeVia via) {
    auto task = _host.probeRealData(via, _host.mixedPort(), _timing.probeLimit);
    co_return co_await FutureExt::withTimeout<DataProbeResult>(std::move(task), _timing.probeLimit,
                                                               [] { return probeTimeoutResult(); });
}

void ConnectFlowManager::recordSession(const QString &node, qint64 bytes, qint64 ms, bool ok, const QString &source,
                                       GwLayer layer, const QString &errCode) {
    _host.queueTelemetryEvent(
        buildSessionProbeEvent(bytes, errCode, gwLayerName(layer), ms, ok, node, _host.transportOfNode(node), source));
}

QCoro::Task<> ConnectFlowManager::checkDataFlow(int token, bool enhanced, std::optional<QString> node) {
    const auto alive = _alive;
    _flow.setStep(token, Id::dataFlow, S::running);
    if (node) _host.recheckNode(*node, u"flow"_s);
    // In TUN mode the direct probe tests the route as well as the node; without TUN the traffic
    // has to go through the mixed port.
    const DataProbeResult first = co_await limitedProbe(enhanced ? ProbeVia::direct : ProbeVia::mixed);
    if (!*alive || stale(token)) co_return;
    if (first.ok) {
        if (node) recordSession(*node, first.bytes, first.ms, true, u"flow"_s);
        // 20480 bytes in 350 ms read as "20KB · 350ms".
        _flow.setStep(token, Id::dataFlow, S::ok,
                      extras(QString::number(qRound(double(first.bytes) / 1024.0)) + u"KB · "_s +
                             QString::number(first.ms) + u"ms"_s));
        co_return;
    }
    if (enhanced) {
        // Separates a broken route from a bad node: if the mixed port delivers while the direct
        // way does not, the node works. The fallbacks are then left out, as another node would not
        // mend the route.
        const DataProbeResult second = co_await limitedProbe(ProbeVia::mixed);
        if (!*alive || stale(token)) co_return;
        if (second.ok) {
            _noteAttribution(Id::dataFlow, GwLayer::core, u"route_not_taken"_s, node);
            // The restart may already have been spent by the adapter step; then the user is
            // offered the reconnect instead.
            if (_coreRestartedThisSession) {
                _flow.setStep(token, Id::dataFlow, S::fail,
                              extras({}, ConnectFailReason::tunRouteBroken, ConnectRepair::reconnect));
            } else {
                _coreRestartedThisSession = true;
                _autoRepairedNext = true;
                log(u"[connect-flow] TUN route not taking over (mixed OK, direct dead), auto-restarting core"_s);
                runDetached(_host.restartCore());
            }
            co_return;
        }
    }
    QString code = first.errCode;
    // Negative bytes mark a probe that reached no verdict, 0 or more one that got too little data.
    // The probe's own error code takes precedence over both names.
    if (code.isEmpty()) code = first.bytes < 0 ? u"inconclusive"_s : u"frozen"_s;
    _noteAttribution(Id::dataFlow, first.layer, code, node);
    if (node) recordSession(*node, first.bytes < 0 ? -1 : first.bytes, first.ms, false, u"flow"_s, first.layer, code);
    auto awaited17 = fallbackChain(token, node, ConnectFailReason::dataFrozen);
    if (co_await awaited17) co_return;
    if (!*alive || stale(token)) co_return;
    // A warning rather than a failure, since the node did answer the delay test; with the other
    // steps ok the phase becomes degraded.
    _flow.setStep(token, Id::dataFlow, S::warn,
                  extras({}, first.bytes < 0 ? ConnectFailReason::dataInconclusive : ConnectFailReason::dataFrozen,
                         ConnectRepair::switchNode));
}

// Belongs to no round and has no token, so after each await it tests that the manager lives and
// the engine is still started.
QCoro::Task<> ConnectFlowManager::_healthTick() {
    const auto alive = _alive;
    if (_host.exiting()) co_return;
    if (!_host.isStarted()) {
        // With the engine stopped the tick removes its own timer.
        _healthTimer.reset();
        co_return;
    }
    // A round in progress runs the same tests, so the tick stays out of its way.
    if (_host.coreStatus() != CoreStatus::connected || _flow.state().phase == ConnectFlowPhase::checking) co_return;
    const auto node = _currentNode();
    if (!node) co_return;
    try {
        _host.recheckNode(*node, u"health"_s);
        std::optional<Delay> delay;
        {
            auto task = asOptional(_host.getDelay(_host.testUrl(), *node));
            delay = co_await FutureExt::withTimeout<std::optional<Delay>>(std::move(task), _timing.delayLimit,
                                                                          [] { return std::optional<Delay>(); });
        }
        if (!*alive || !_host.isStarted()) co_return;
        // The same bound as in checkNodeReach: a missing value or 0 counts as unreachable. The
        // step list stays as it is until the new round sets it.
        if (!delay || delay->value.value_or(0) < 1) {
            log(u"[health-check] node \""_s + *node + u"\" 204 unreachable, re-checking"_s);
            _scheduleChecks();
            co_return;
        }
        const DataProbeResult probe = co_await limitedProbe(_host.tunEnabled() ? ProbeVia::direct : ProbeVia::mixed);
        if (!*alive || !_host.isStarted()) co_return;
        if (probe.ok) {
            recordSession(*node, probe.bytes, probe.ms, true, u"health"_s);
            if (_host.dataStuck()) _host.setDataStuck(false);
            // Other candidates are explored only after a tick that found the node in use healthy.
            _host.exploreOne(_candidateNames(true));
            co_return;
        }
        if (probe.bytes < 0) {
            recordSession(*node, -1, probe.ms, false, u"health"_s, probe.layer,
                          probe.errCode.isEmpty() ? u"inconclusive"_s : probe.errCode);
            log(u"[health-check] node \""_s + *node + u"\" data probe timed out, re-checking (treat as unusable)"_s);
        } else {
            recordSession(*node, probe.bytes, probe.ms, false, u"health"_s, probe.layer, probe.errCode);
            log(u"[health-check] node \""_s + *node + u"\" data frozen (<16KB), re-checking"_s);
        }
        // Inconclusive and frozen probes differ in what is recorded, but both lead to a full
        // round, which may then use the fallbacks.
        _scheduleChecks();
    } catch (const std::exception &e) {
        // An error in the tick is only logged; it neither changes the flow's state nor asks for a
        // round.
        if (*alive) log(u"[health-check] tick error (ignored): "_s + QString::fromUtf8(e.what()));
    } catch (...) {
        reportCaught(u"[health-check] tick error (ignored)"_s);
    }
}
