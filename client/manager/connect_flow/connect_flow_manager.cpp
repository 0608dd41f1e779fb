/*
 * Turns engine, selection, mode and exclusion signals into one debounced call, scheduleChecks,
 * whose timer opens a round in ConnectFlow and hands the round's token to the pipeline. The flow
 * calls back through the std::function hooks set in the constructor and, as ConnectFlowNotices,
 * through flow.manager. The one-shot values autoRepairedNext and switchingNext in _session carry a
 * restart or a switch over to the next round that starts. Session state builds up from the first
 * connected status until endSession clears it and idles the flow.
 */
#include "manager/connect_flow/connect_flow_manager.h"

#include "common/clock.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "manager/connect_flow/flow_node_reads.h"
#include "manager/forced_node/forced_node_state.h"

using namespace Qt::StringLiterals;

// Members are initialised in the order the header declares them, and the later parts are given the
// earlier ones: _route takes _reporter, _pipeline takes _forced and _route. Reordering the
// declarations would hand out objects that are not built yet.
ConnectFlowManager::ConnectFlowManager(ConnectFlowRoles roles, ConnectFlow &flow, NodeForceState &force,
                                       ConnectCheckTiming timing)
    : _roles(roles), _session(flow, force, timing), _reporter(flow, roles.nodes, roles.reports),
      _forced(_session, {roles.engine, roles.nodes, roles.switcher, roles.smart, roles.reports, *this}),
      _route(_session, {roles.nodes, roles.switcher, roles.smart, roles.reports, *this}, _reporter),
      _pipeline(_session, {roles.engine, roles.nodes, roles.system, roles.reports, roles.smart}, {_forced, _route},
                _reporter),
      _health(_session, {roles.engine, roles.nodes, roles.system, roles.screen, roles.reports, roles.smart, *this}) {
    flow.onRepair = [this](ConnectRepair repair) { runDetached(handleRepair(repair)); };
    flow.onRecheck = [this] { scheduleChecks(); };
    flow.onUndoSwitch = [this](const ConnectSwitchInfo &) { _roles.screen.setSwitchNotice(std::nullopt); };
    flow.manager = this;
    runDetached(force.load());
    // Seeded so that a status signal repeating the state found at construction is ignored by
    // onCoreStatusChanged.
    _lastStatus = _roles.engine.coreStatus();
}

ConnectFlowManager::~ConnectFlowManager() {
    // Ended first, so that a queued call or a resumed coroutine holding a token sees the end and
    // leaves the members alone.
    _session.lifetime.end();
    _checkTimer.reset();
    _health.stop();
    ConnectFlow &flow = _session.flow;
    // Another manager may have attached itself to the same flow since; its hooks must survive this
    // destructor.
    if (flow.manager == this) {
        flow.onRepair = nullptr;
        flow.onRecheck = nullptr;
        flow.onUndoSwitch = nullptr;
        flow.manager = nullptr;
    }
}

// Only publishes a fresh step list in the checking phase; no check runs until scheduleChecks fires
// and opens a further round with its own token.
void ConnectFlowManager::beginRound(bool autoRepaired) {
    ConnectRoundOptions options;
    options.enhanced = enhancedIntent();
    options.autoRepaired = autoRepaired;
    _session.flow.begin(options);
}

void ConnectFlowManager::restartRound() {
    beginRound(false);
    scheduleChecks();
}

// The info goes into the round shown now and, through switchingNext, into the debounced round that
// replaces it, so the switch stays visible across both. The timer is not armed here.
void ConnectFlowManager::beginSwitchRound(ConnectSwitchInfo info) {
    ConnectRoundOptions options;
    options.enhanced = enhancedIntent();
    options.switching = info;
    _session.flow.begin(options);
    _session.switchingNext = std::move(info);
}

void ConnectFlowManager::recordNodeSwitch(bool entry, const QString &from, int hop, ConnectFailReason reason,
                                          const QString &to, bool verified) {
    _reporter.recordNodeSwitch(entry, from, hop, reason, to, verified);
}

void ConnectFlowManager::onCoreStatusChanged() {
    const CoreStatus status = _roles.engine.coreStatus();
    if (status == _lastStatus) return;
    _lastStatus = status;
    onStartedChanged();
}

// Handles both the started flag and the status. Storing the status here makes a following
// onCoreStatusChanged for the same value return early, so one change is not handled twice.
void ConnectFlowManager::onStartedChanged() {
    const bool started = _roles.engine.isStarted();
    const CoreStatus status = _roles.engine.coreStatus();
    _lastStatus = status;
    if (started) {
        if (status == CoreStatus::connecting) {
            // The flag is only read here; the timer in scheduleChecks consumes it, so the real
            // check round still shows the automatic repair.
            beginRound(_session.autoRepairedNext);
        } else if (status == CoreStatus::connected) {
            // Stays true until endSession, so reaching connected again within one session neither
            // restarts the duration nor asks for the forced node check again.
            if (!_sessionConnected) {
                _sessionConnected = true;
                _session.forceOnFirstCheck = true;
                _sessionStartedAt = Clock::instance().now();
                _roles.reports.trackAnalytics(u"node_connect_success"_s, Json{{"enhanced", enhancedIntent()}});
            }
            // Covers a connected status that came without a connecting one before it, where no
            // round is open yet.
            if (_session.flow.state().phase == ConnectFlowPhase::idle) beginRound(_session.autoRepairedNext);
            scheduleChecks();
            _health.start();
        }
        return;
    }
    // While clickCaptured is set, an engine that is not started does not end the session; markIdle
    // clears the flag.
    if (!_session.flow.clickCaptured) endSession();
}

// Safe to reach without a connected session: the duration is reported only if a start time was
// stored. The flow is idled last, which also makes the token of a running round stale and sends
// onFlowIdle to the reporter.
void ConnectFlowManager::endSession() {
    if (_sessionStartedAt) {
        const qint64 ms = _sessionStartedAt->msecsTo(Clock::instance().now());
        _roles.reports.trackAnalytics(u"vpn_session_end"_s, Json{{"duration_ms", ms}});
        _sessionStartedAt.reset();
    }
    _sessionConnected = false;
    _session.coreRestarted = false;
    _session.autoRepairedNext = false;
    _session.switchingNext.reset();
    _excludedInUse.reset();
    _reporter.onSessionEnd();
    resetSmartSwitch();
    _session.forceOnFirstCheck = false;
    _session.forceEvaluationDue = false;
    _session.force.onSessionEnd();
    _health.stop();
    _roles.smart.onSmartSessionEnd();
    _roles.screen.setSwitchNotice(std::nullopt);
    _session.flow.markIdle();
}

void ConnectFlowManager::resetSmartSwitch() {
    _session.resetSwitching();
    _roles.smart.onSmartSwitchReset();
}

void ConnectFlowManager::onModeChanged(Mode previous, Mode next) {
    if (previous == next) return;
    if (_roles.engine.isStarted()) scheduleChecks();
}

// A changed TUN switch gives the session its automatic engine restart back, since the earlier one
// was spent on the other setup.
void ConnectFlowManager::onTunChanged(bool previous, bool next) {
    if (previous == next) return;
    _session.coreRestarted = false;
    resetSmartSwitch();
    if (_roles.engine.isStarted()) scheduleChecks();
}

void ConnectFlowManager::onSelectedMapChanged(const QMap<QString, QString> &previous,
                                              const QMap<QString, QString> &next) {
    if (previous == next || !_roles.engine.isStarted()) return;
    const auto current = currentFlowNode(_roles.nodes);
    const auto &target = _session.pendingSwitchTarget;
    // Tells the flow's own switches from a foreign one. If the node now in use is the pending
    // target, or the map holds the pending restore (restore {G, A} and next[G] == A), the switch
    // history is kept; otherwise it is reset and the notice removed. A round follows in each case.
    if (!target || current != target) {
        const auto &restore = _session.pendingForceRestore;
        const bool ownRestore = restore && next.value(restore->first) == restore->second;
        if (!ownRestore) {
            resetSmartSwitch();
            _roles.screen.setSwitchNotice(std::nullopt);
        }
    }
    scheduleChecks();
}

void ConnectFlowManager::onExclusionsChanged() {
    const FlowEngine &engine = _roles.engine;
    const auto node = engine.isStarted() && engine.coreStatus() == CoreStatus::connected ? currentFlowNode(_roles.nodes)
                                                                                         : std::nullopt;
    // Forgetting the node here lets it trigger a round again if it is excluded anew later.
    if (!node || !_roles.nodes.isHardExcluded(*node)) {
        _excludedInUse.reset();
        return;
    }
    // Every status change of the exclusions comes here; one round per node.
    if (_excludedInUse == node) return;
    _excludedInUse = node;
    CommonPrint::instance().log(u"[connect-flow] node \""_s + *node + u"\" is excluded by the server, re-checking"_s);
    scheduleChecks();
}

// Each call replaces the timer, so the wait starts over: with a debounce of 600 ms, triggers at 0
// and 400 ms give one round at 1000 ms.
void ConnectFlowManager::scheduleChecks() {
    if (_roles.engine.exiting()) return;
    const Lifetime::Token alive = _session.lifetime.token();
    _checkTimer = Clock::instance().createTimer([this, alive] {
        if (alive.ended()) return;
        const FlowEngine &engine = _roles.engine;
        // Checked again when the timer fires, because the engine may have stopped or begun to
        // reconnect during the wait.
        if (engine.exiting() || !engine.isStarted() || engine.coreStatus() != CoreStatus::connected) return;
        ConnectRoundOptions options;
        options.enhanced = enhancedIntent();
        options.autoRepaired = _session.autoRepairedNext;
        options.switching = _session.switchingNext;
        // Both values are copied into the options and cleared before the round begins, so they
        // mark exactly one checked round.
        _session.autoRepairedNext = false;
        _session.switchingNext.reset();
        const int token = _session.flow.begin(options);
        ++_roundsStarted;
        runDetached(_pipeline.run(token));
    });
    _checkTimer->start(_session.timing.debounce, false);
}

void ConnectFlowManager::onFlowFinish(ConnectFlowPhase phase, qint64 attemptMs) {
    _reporter.onFlowFinish(phase, attemptMs);
    if (!_session.forceEvaluationDue) return;
    _session.forceEvaluationDue = false;
    const Lifetime::Token alive = _session.lifetime.token();
    // Queued rather than called directly, since this runs inside ConnectFlow::finish. The call is
    // posted to the flow, which can outlive the manager, hence the token test.
    QMetaObject::invokeMethod(
        &_session.flow,
        [this, alive] {
            if (!alive.ended()) runDetached(_forced.evaluateOnIngest());
        },
        Qt::QueuedConnection);
}

QCoro::Task<> ConnectFlowManager::handleRepair(ConnectRepair repair) {
    const Lifetime::Token alive = _session.lifetime.token();
    const auto log = [](const QString &line) { CommonPrint::instance().log(line); };
    log(u"[connect-flow] user repair: "_s + connectRepairText(repair));
    // A repair asked for by the user makes the automatic restart available again.
    _session.coreRestarted = false;
    switch (repair) {
    case ConnectRepair::reconnect: {
        auto restarting = _roles.engine.restartCore();
        co_await std::move(restarting);
        break;
    }
    case ConnectRepair::reauthorize: {
        auto authorizing = _roles.system.authorizeCore();
        const AuthorizeCode code = co_await std::move(authorizing);
        // The manager may be gone once the prompt is answered, so this comes before any use of
        // _roles.
        if (alive.ended()) co_return;
        log(u"[connect-flow] reauthorize result: "_s + pelko::enumText(code));
        // Only error stops here; every other code goes on to the restart.
        if (code == AuthorizeCode::error) {
            _roles.screen.showNotifier(
                u"Authorization failed. Please accept the administrator prompt and try again."_s);
            co_return;
        }
        auto restarting = _roles.engine.restartCore();
        co_await std::move(restarting);
        break;
    }
    case ConnectRepair::switchNode:
        _roles.screen.openProxiesPage();
        break;
    case ConnectRepair::reapplyProxy:
        _roles.system.startProxy(_roles.engine.mixedPort());
        scheduleChecks();
        break;
    }
}
