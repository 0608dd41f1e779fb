#pragma once

// Turns the engine's status into a verified connection: follows the engine
// status, the started flag, the selection, the mode and the TUN switch;
// begins check rounds 600 ms after the last trigger; keeps the per-session
// repair state (one engine restart, three route hops, forced nodes); runs the
// 480 s health tick; carries out the repair buttons; and reports every
// attempt. It reaches the rest of the application only through
// ConnectFlowHost, so it can be wired to the controller (or a test) as a
// whole. UI thread only.

#include "common/analytics/client_report_records.h"
#include "common/analytics/connect_terminal.h"
#include "common/antiblock/gw_error.h"
#include "common/clock.h"
#include "common/json.h"
#include "core/data_probe_result.h"
#include "enum/enums.h"
#include "manager/connect_flow/connect_flow_model.h"
#include "manager/connect_flow/connection_check_pipeline.h"
#include "manager/connect_flow/connection_probes.h"
#include "manager/forced_node/forced_node_directive.h"
#include "manager/forced_node/forced_node_execution.h"
#include "models/core/delay.h"
#include "models/group.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include "manager/scheduler/smart_select.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class NodeForceState;

struct RoutePick {
    std::optional<QString> verified;
    std::optional<QString> fallback;
};

// Everything the flow needs from the application: state reads, engine and
// system operations, reports, and the smart selection and switch.
class ConnectFlowHost {
public:
    virtual ~ConnectFlowHost() = default;

    // state
    [[nodiscard]] virtual bool isStarted() const = 0;
    [[nodiscard]] virtual CoreStatus coreStatus() const = 0;
    [[nodiscard]] virtual QList<Group> groups() const = 0;
    [[nodiscard]] virtual QMap<QString, QString> selectedMap() const = 0;
    [[nodiscard]] virtual int mixedPort() const = 0;
    [[nodiscard]] virtual bool tunEnabled() const = 0;
    [[nodiscard]] virtual bool smartSwitchNode() const = 0;
    [[nodiscard]] virtual QString lockedNode() const = 0;
    [[nodiscard]] virtual bool closeConnections() const = 0;
    [[nodiscard]] virtual QStringList bypassDomain() const = 0;
    [[nodiscard]] virtual QString testUrl() const = 0;
    [[nodiscard]] virtual bool exiting() const = 0;
    // The current profile's stored selection of a group ("" when none).
    [[nodiscard]] virtual QString profileSelection(const QString &group) const = 0;

    // engine
    virtual QCoro::Task<Delay> getDelay(QString url, QString node) = 0;
    virtual QCoro::Task<> restartCore() = 0;
    virtual QCoro::Task<bool> changeProxyCoreOnly(QString group, QString node, std::function<bool()> isCurrent) = 0;
    virtual QCoro::Task<bool> changeProxyUnified(QString group, QString node, std::function<bool()> isCurrent,
                                                 bool keepConnections) = 0;
    virtual void closeAllConnections() = 0;
    virtual void resetConnections() = 0;
    virtual void updateGroupsDebounce() = 0;
    virtual void clearAutoGroupPin() = 0;
    virtual void updateCurrentSelectedMap(QString group, QString node) = 0;

    // system
    virtual QCoro::Task<bool> helperRunning() = 0;
    virtual QCoro::Task<AuthorizeCode> authorizeCore() = 0;
    virtual QCoro::Task<std::optional<QString>> detectRivalVpnAdapter() = 0;
    virtual QCoro::Task<std::optional<QString>> findOwnTunAdapterIp() = 0;
    // None: the settings could not be read.
    virtual QCoro::Task<std::optional<bool>> systemProxyApplied(int port) = 0;
    // False when the platform has no system-proxy channel.
    virtual bool startProxy(int port, QStringList bypass) = 0;
    virtual QCoro::Task<DataProbeResult> probeRealData(ProbeVia via, int mixedPort,
                                                       std::chrono::milliseconds overall) = 0;
    virtual void openProxiesPage() = 0;
    virtual void showNotifier(QString message) = 0;
    virtual void setSwitchNotice(std::optional<ConnectSwitchInfo> info) = 0;
    virtual void setDataStuck(bool stuck) = 0;
    [[nodiscard]] virtual bool dataStuck() const = 0;

    // reports
    virtual void queueTelemetryEvent(Json event) = 0;
    virtual void trackAnalytics(QString name, Json properties) = 0;
    virtual void trackTrafficDay() = 0;
    virtual void recordReport(ReportStep step) = 0;
    [[nodiscard]] virtual QString newFlowId() = 0;

    // smart selection and switch
    virtual QCoro::Task<NodeProbeVerdict> probeNodeDetailed(QString node, std::function<bool()> stillCurrent) = 0;
    [[nodiscard]] virtual bool isHardExcluded(const QString &node) const = 0;
    virtual QCoro::Task<RoutePick> pickBest(QStringList candidates, QSet<QString> tried) = 0;
    // None: no fresh measurement; else whether it was a success.
    [[nodiscard]] virtual std::optional<bool> freshRecord(const QString &node) const = 0;
    virtual QCoro::Task<bool> maybeSmartSwitch(ConnectFailReason reason) = 0;
    virtual void recheckNode(QString node, QString source) = 0;
    virtual void exploreOne(QStringList candidates) = 0;
    [[nodiscard]] virtual QString transportOfNode(const QString &node) const = 0;
    [[nodiscard]] virtual bool switchingSuspended() const = 0;
    // The switch's tries, count and suspension start again.
    virtual void onSmartSwitchReset() = 0;
    virtual void onSmartSessionEnd() = 0;
};

class ConnectFlowManager final : public ConnectFlowNotices {
public:
    ConnectFlowManager(ConnectFlowHost &host, ConnectFlow &flow, NodeForceState &force, ConnectCheckTiming timing = {});
    ~ConnectFlowManager() override;
    ConnectFlowManager(const ConnectFlowManager &) = delete;
    ConnectFlowManager &operator=(const ConnectFlowManager &) = delete;

    // Signals from the application (each ignores an unchanged value).
    void onCoreStatusChanged();
    void onStartedChanged();
    void onSelectedMapChanged(const QMap<QString, QString> &previous, const QMap<QString, QString> &next);
    void onTunChanged(bool previous, bool next);
    void onModeChanged(Mode previous, Mode next);

    void _scheduleChecks();
    QCoro::Task<> _handleRepair(ConnectRepair repair);
    [[nodiscard]] bool _enhancedIntent() const { return _host.tunEnabled(); }
    QCoro::Task<> _runChecks(int token);
    QCoro::Task<> _healthTick();

    // A smart switch takes the round it was made in over: a round that shows
    // the switch begins at once (the old one can no longer end as failed),
    // and the checks round that _scheduleChecks begins next carries it too.
    void beginSwitchRound(ConnectSwitchInfo info);
    // One "node_switch" step of the connect report: a route entry (route
    // failover) or a node of the main group (smart switch).
    void _recordNodeSwitch(bool entry, const QString &from, int hop, ConnectFailReason reason, const QString &to,
                           bool verified);
    // The node a switch is moving the main group to, so the selection change
    // it causes is recognised as the flow's own; none once it failed.
    void notePendingSwitchTarget(std::optional<QString> node) { _pendingSwitchTarget = std::move(node); }

    [[nodiscard]] std::optional<QString> _currentNode() const;
    [[nodiscard]] std::optional<QString> _autoGroupName() const;
    [[nodiscard]] QStringList _candidateNames(bool excludeCurrent) const;

    // route failover
    QCoro::Task<bool> _maybeRouteFailover(int token, ConnectFailReason reason, std::optional<QString> node);

    // forced nodes
    [[nodiscard]] bool _forceCoreReady() const;
    [[nodiscard]] std::optional<NodeForceProfile> _forceProfile() const;
    QCoro::Task<bool> _runForce(NodeForceSwitchCause cause, std::optional<QString> after = std::nullopt,
                                std::optional<ConnectFailReason> failReason = std::nullopt,
                                std::optional<int> session = std::nullopt);
    QCoro::Task<bool> _maybeForceContinue(int token, std::optional<QString> node, ConnectFailReason reason);
    QCoro::Task<> _evaluateForceOnIngest();
    void _onForceTransition(const NodeForceTransition &transition);

    // reports
    void onFlowBegin() override;
    void onStep(ConnectStepId id, ConnectStepStatus status, qint64 elapsedMs,
                std::optional<ConnectFailReason> reason) override;
    void onFlowFinish(ConnectFlowPhase phase, qint64 attemptMs) override;
    void onFlowIdle(qint64 attemptMs, int rounds) override;
    void _noteAttribution(ConnectStepId id, GwLayer layer, QString errCode, std::optional<QString> node);
    QString _ensureFlowId();

    // What tests and the dashboard read.
    [[nodiscard]] bool sessionConnected() const { return _sessionConnected; }
    [[nodiscard]] bool coreRestartedThisSession() const { return _coreRestartedThisSession; }
    [[nodiscard]] bool autoRepairedNext() const { return _autoRepairedNext; }
    [[nodiscard]] bool forceOnFirstCheck() const { return _forceOnFirstCheck; }
    [[nodiscard]] const std::optional<QString> &reportFlowId() const { return _reportFlowId; }
    [[nodiscard]] int routeHops() const { return _routeHops; }
    [[nodiscard]] const QSet<QString> &routeTried() const { return _routeTried; }
    [[nodiscard]] bool healthTimerActive() const { return _healthTimer && _healthTimer->isActive(); }
    [[nodiscard]] int roundsStarted() const { return _roundsStarted; }

private:
    struct StepAttribution {
        GwLayer layer = GwLayer::none;
        QString errCode;
        std::optional<QString> node;
    };

    [[nodiscard]] bool stale(int token) const { return _flow.token() != token; }
    void beginRound(bool autoRepaired);
    void endSession();
    void resetSmartSwitch();
    void startHealthTimer();
    void log(const QString &line) const;

    QCoro::Task<bool> checkAdapter(int token);
    QCoro::Task<> checkSystemProxy(int token);
    QCoro::Task<bool> waitProxyApplied(int token, int port, std::chrono::milliseconds limit);
    QCoro::Task<std::optional<QString>> resolveCurrentNode(int token);
    QCoro::Task<bool> checkNodeReach(int token, std::optional<QString> node);
    QCoro::Task<> checkDataFlow(int token, bool enhanced, std::optional<QString> node);
    QCoro::Task<bool> fallbackChain(int token, std::optional<QString> node, ConnectFailReason reason);
    QCoro::Task<DataProbeResult> limitedProbe(ProbeVia via);
    void recordSession(const QString &node, qint64 bytes, qint64 ms, bool ok, const QString &source,
                       GwLayer layer = GwLayer::none, const QString &errCode = {});

    QCoro::Task<bool> _waitForceReady(std::optional<int> session);
    QCoro::Task<bool> _forceSwitchTo(NodeForceDirective directive, QString node, NodeForceProfile profile,
                                     NodeForceSwitchCause cause, std::optional<int> session);
    QCoro::Task<bool> _forceBackToLocal(int token, QString failed);
    QCoro::Task<bool> _restoreForceSelection(NodeForceRestore restore, NodeForceSwitchCause cause);
    QCoro::Task<> _releaseForce(NodeForceTransition transition, NodeForceDirective ended);
    void _reportForce(const NodeForceDirective &directive, NodeForceResult result, const QString &node,
                      const QString &err = {});
    void _reportForceOnce(const NodeForceDirective &directive, NodeForceResult result, const QString &node);
    void _forceLog(const QString &step, const std::vector<NodeForceField> &fields) const;

    void _recordTerminal(const QString &step, ReportOutcome outcome, int round, qint64 elapsedMs,
                         ConnectFlowPhase phase);
    void _onFlowStateChanged();

    ConnectFlowHost &_host;
    ConnectFlow &_flow;
    NodeForceState &_force;
    ConnectCheckTiming _timing;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    QMetaObject::Connection _stateConnection;

    std::unique_ptr<ClockTimer> _checkTimer;
    std::unique_ptr<ClockTimer> _healthTimer;
    bool _sessionConnected = false;
    std::optional<QDateTime> _sessionStartedAt;
    bool _coreRestartedThisSession = false;
    bool _autoRepairedNext = false;
    std::optional<ConnectSwitchInfo> _switchingNext;
    bool _forceOnFirstCheck = false;
    std::optional<int> _lastReportedToken;
    bool _lastStarted = false;
    CoreStatus _lastStatus = CoreStatus::disconnected;
    int _roundsStarted = 0;
    bool _registryNoteLogged = false;

    // route failover
    QSet<QString> _routeTried;
    int _routeHops = 0;

    // forced nodes
    bool _forceRunning = false;
    bool _forceEvaluationDue = false;
    std::optional<QPair<QString, QString>> _pendingForceRestore;
    std::optional<QString> _pendingSwitchTarget;

    // reports
    std::optional<QString> _reportFlowId;
    ConnectTerminalEmitter _terminals;
    QHash<int, StepAttribution> _attributions;
};
