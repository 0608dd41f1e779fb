#include "manager/connect_flow/connect_flow_manager.h"

#include "common/caught.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "common/locked_node.h"
#include "manager/forced_node/forced_node_state.h"
#include "manager/start/global_selection.h"

using namespace Qt::StringLiterals;

ConnectFlowManager::ConnectFlowManager(ConnectFlowHost &host, ConnectFlow &flow, NodeForceState &force,
                                       ConnectCheckTiming timing)
    : _host(host), _flow(flow), _force(force), _timing(timing),
      _terminals([this](const QString &step, ReportOutcome outcome, int round, qint64 elapsedMs,
                        ConnectFlowPhase phase) { _recordTerminal(step, outcome, round, elapsedMs, phase); }) {
    _flow.onRepair = [this](ConnectRepair repair) { runDetached(_handleRepair(repair)); };
    _flow.onRecheck = [this] { _scheduleChecks(); };
    _flow.onUndoSwitch = [this](const ConnectSwitchInfo &) { _host.setSwitchNotice(std::nullopt); };
    _flow.manager = this;
    _force.listener = [this](const NodeForceTransition &t) { _onForceTransition(t); };
    runDetached(_force.load());
    setConnectFlowIdSource([this] { return _reportFlowId.value_or(QString()); });
    _stateConnection = QObject::connect(&_flow, &ConnectFlow::stateChanged, [this] { _onFlowStateChanged(); });
    _lastStarted = _host.isStarted();
    _lastStatus = _host.coreStatus();
}

ConnectFlowManager::~ConnectFlowManager() {
    *_alive = false;
    _checkTimer.reset();
    _healthTimer.reset();
    QObject::disconnect(_stateConnection);
    if (_flow.manager == this) {
        _flow.onRepair = nullptr;
        _flow.onRecheck = nullptr;
        _flow.onUndoSwitch = nullptr;
        _flow.manager = nullptr;
    }
    _force.listener = nullptr;
    setConnectFlowIdSource({});
}

void ConnectFlowManager::log(const QString &line) const { CommonPrint::instance().log(line); }

void ConnectFlowManager::beginRound(bool autoRepaired) {
    ConnectRoundOptions options;
    options.enhanced = _enhancedIntent();
    options.autoRepaired = autoRepaired;
    _flow.begin(options);
}

void ConnectFlowManager::beginSwitchRound(ConnectSwitchInfo info) {
    ConnectRoundOptions options;
    options.enhanced = _enhancedIntent();
    options.switching = info;
    _flow.begin(options);
    _switchingNext = std::move(info);
}

void ConnectFlowManager::onCoreStatusChanged() {
    const CoreStatus status = _host.coreStatus();
    if (status == _lastStatus) return;
    _lastStatus = status;
    onStartedChanged();
}

void ConnectFlowManager::onStartedChanged() {
    const bool started = _host.isStarted();
    const CoreStatus status = _host.coreStatus();
    _lastStarted = started;
    _lastStatus = status;
    if (started) {
        if (status == CoreStatus::connecting) {
            beginRound(_autoRepairedNext);
        } else if (status == CoreStatus::connected) {
            if (!_sessionConnected) {
                _sessionConnected = true;
                _forceOnFirstCheck = true;
                _sessionStartedAt = Clock::instance().now();
                _host.trackAnalytics(u"node_connect_success"_s, Json{{"enhanced", _enhancedIntent()}});
            }
            if (_flow.state().phase == ConnectFlowPhase::idle) beginRound(_autoRepairedNext);
            _scheduleChecks();
            startHealthTimer();
        }
        return;
    }
    if (!_flow.clickCaptured) endSession();
}

void ConnectFlowManager::endSession() {
    if (_sessionStartedAt) {
        const qint64 ms = _sessionStartedAt->msecsTo(Clock::instance().now());
        _host.trackAnalytics(u"vpn_session_end"_s, Json{{"duration_ms", ms}});
        _sessionStartedAt.reset();
    }
    _sessionConnected = false;
    _coreRestartedThisSession = false;
    _autoRepairedNext = false;
    _switchingNext.reset();
    _lastReportedToken.reset();
    resetSmartSwitch();
    _forceOnFirstCheck = false;
    _forceEvaluationDue = false;
    _force.onSessionEnd();
    _healthTimer.reset();
    _host.onSmartSessionEnd();
    _host.setSwitchNotice(std::nullopt);
    _flow.markIdle();
}

void ConnectFlowManager::resetSmartSwitch() {
    _routeTried.clear();
    _routeHops = 0;
    _pendingSwitchTarget.reset();
    _host.onSmartSwitchReset();
}

void ConnectFlowManager::onModeChanged(Mode previous, Mode next) {
    if (previous == next) return;
    if (_host.isStarted()) _scheduleChecks();
}

void ConnectFlowManager::onTunChanged(bool previous, bool next) {
    if (previous == next) return;
    _coreRestartedThisSession = false;
    resetSmartSwitch();
    if (_host.isStarted()) _scheduleChecks();
}

void ConnectFlowManager::onSelectedMapChanged(const QMap<QString, QString> &previous,
                                              const QMap<QString, QString> &next) {
    if (previous == next || !_host.isStarted()) return;
    const auto current = _currentNode();
    if (!_pendingSwitchTarget || current != _pendingSwitchTarget) {
        const bool ownRestore =
            _pendingForceRestore && next.value(_pendingForceRestore->first) == _pendingForceRestore->second;
        if (!ownRestore) {
            resetSmartSwitch();
            _host.setSwitchNotice(std::nullopt);
        }
    }
    _scheduleChecks();
}

void ConnectFlowManager::_scheduleChecks() {
    if (_host.exiting()) return;
    const auto alive = _alive;
    _checkTimer = Clock::instance().createTimer([this, alive] {
        if (!*alive) return;
        if (_host.exiting() || !_host.isStarted() || _host.coreStatus() != CoreStatus::connected) return;
        ConnectRoundOptions options;
        options.enhanced = _enhancedIntent();
        options.autoRepaired = _autoRepairedNext;
        options.switching = _switchingNext;
        _autoRepairedNext = false;
        _switchingNext.reset();
        const int token = _flow.begin(options);
        ++_roundsStarted;
        runDetached(_runChecks(token));
    });
    _checkTimer->start(_timing.debounce, false);
}

void ConnectFlowManager::startHealthTimer() {
    const auto alive = _alive;
    _healthTimer = Clock::instance().createTimer([this, alive] {
        if (*alive) runDetached(_healthTick());
    });
    _healthTimer->start(_timing.healthInterval, true);
}

QCoro::Task<> ConnectFlowManager::_handleRepair(ConnectRepair repair) {
    const auto alive = _alive;
    log(u"[connect-flow] user repair: "_s + connectRepairText(repair));
    _coreRestartedThisSession = false;
    switch (repair) {
    case ConnectRepair::reconnect: {
        auto awaited30 = _host.restartCore();
        co_await awaited30;
        break;
    }
    case ConnectRepair::reauthorize: {
        auto awaited31 = _host.authorizeCore();
        const AuthorizeCode code = co_await awaited31;
        if (!*alive) co_return;
        log(u"[connect-flow] reauthorize result: "_s + pelko::enumText(code));
        if (code == AuthorizeCode::error) {
            _host.showNotifier(u"Authorization failed. Please accept the administrator prompt and try again."_s);
            co_return;
        }
        auto awaited32 = _host.restartCore();
        co_await awaited32;
        break;
    }
    case ConnectRepair::switchNode:
        _host.openProxiesPage();
        break;
    case ConnectRepair::reapplyProxy:
        _host.startProxy(_host.mixedPort(), _host.bypassDomain());
        _scheduleChecks();
        break;
    }
}

std::optional<QString> ConnectFlowManager::_currentNode() const {
    try {
        const QList<Group> groups = _host.groups();
        if (groups.isEmpty()) return std::nullopt;
        const Group *main = primarySelectorGroup(groups);
        if (!main) main = &groups.first();
        QString node = _host.selectedMap().value(main->name);
        if (node.isEmpty()) node = main->now.value_or(QString());
        for (const Group &g : groups) {
            if (g.type == GroupType::URLTest && g.name == node) {
                node = g.now.value_or(QString());
                break;
            }
        }
        if (node.isEmpty()) return std::nullopt;
        return node;
    } catch (...) {
        logCaught(u"[connect-flow] current node"_s);
        return std::nullopt;
    }
}

std::optional<QString> ConnectFlowManager::_autoGroupName() const {
    const QList<Group> groups = _host.groups();
    const Group *main = primarySelectorGroup(groups);
    if (!main) return std::nullopt;
    const QString target = primaryTargetOf(*main, _host.selectedMap());
    for (const Group &g : groups)
        if (g.type == GroupType::URLTest && g.name == target) return g.name;
    return std::nullopt;
}

QStringList ConnectFlowManager::_candidateNames(bool excludeCurrent) const {
    // The same list the smart switch and the pin check use: logical nodes are
    // candidates, information lines are not.
    return mainGroupCandidateNames(_host.groups(), excludeCurrent ? _currentNode() : std::nullopt);
}
