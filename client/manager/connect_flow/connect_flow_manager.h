#pragma once

// Turns the engine's status into a verified connection: follows the engine
// status, the started flag, the selection, the mode and the TUN switch;
// begins check rounds 600 ms after the last trigger; keeps the session's
// repair state; carries out the repair buttons. The round itself, the
// fallbacks, the health tick and the reports are its parts
// (manager/connect_flow/); it owns them and the session they share, and
// reaches the rest of the application only through the roles it is given.
// UI thread only.

#include "manager/connect_flow/check_pipeline.h"
#include "manager/connect_flow/flow_reporter.h"
#include "manager/connect_flow/flow_roles.h"
#include "manager/connect_flow/flow_session.h"
#include "manager/forced_node/forced_node_runner.h"
#include "manager/connect_flow/health_check.h"
#include "manager/connect_flow/route_failover_runner.h"
#include "manager/connect_flow/connect_flow_model.h"
#include "manager/connect_flow/connection_check_pipeline.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ClockTimer;
class NodeForceState;

class ConnectFlowManager final : public ConnectFlowNotices, public FlowRounds {
public:
    ConnectFlowManager(ConnectFlowRoles roles, ConnectFlow &flow, NodeForceState &force,
                       ConnectCheckTiming timing = {});
    ~ConnectFlowManager() override;
    ConnectFlowManager(const ConnectFlowManager &) = delete;
    ConnectFlowManager &operator=(const ConnectFlowManager &) = delete;

    // Signals from the application (each ignores an unchanged value).
    void onCoreStatusChanged();
    void onStartedChanged();
    void onSelectedMapChanged(const QMap<QString, QString> &previous, const QMap<QString, QString> &next);
    void onTunChanged(bool previous, bool next);
    void onModeChanged(Mode previous, Mode next);
    // The server's exclusions changed. The engine no longer carries the node
    // in use once it is excluded: a round then finds it failing and its
    // fallbacks, which never pick an excluded node, move the selection on.
    void onExclusionsChanged();

    // FlowRounds: a check round begins once no trigger came for the debounce.
    void scheduleChecks() override;
    void restartRound() override;
    void beginSwitchRound(ConnectSwitchInfo info) override;
    void noteSwitchTarget(std::optional<QString> node) override { _session.pendingSwitchTarget = std::move(node); }
    void recordNodeSwitch(bool entry, const QString &from, int hop, ConnectFailReason reason, const QString &to,
                          bool verified) override;

    // ConnectFlowNotices: the reports, and a forced-node evaluation a round deferred.
    void onFlowBegin() override { _reporter.onFlowBegin(); }
    void onStep(ConnectStepId id, ConnectStepStatus status, qint64 elapsedMs,
                std::optional<ConnectFailReason> reason) override {
        _reporter.onStep(id, status, elapsedMs, reason);
    }
    void onFlowFinish(ConnectFlowPhase phase, qint64 attemptMs) override;
    void onFlowIdle(qint64 attemptMs, int rounds) override { _reporter.onFlowIdle(attemptMs, rounds); }

    // What tests and the dashboard read.
    [[nodiscard]] bool sessionConnected() const { return _sessionConnected; }
    [[nodiscard]] bool coreRestartedThisSession() const { return _session.coreRestarted; }
    [[nodiscard]] bool autoRepairedNext() const { return _session.autoRepairedNext; }
    [[nodiscard]] bool forceOnFirstCheck() const { return _session.forceOnFirstCheck; }
    [[nodiscard]] const std::optional<QString> &reportFlowId() const { return _reporter.flowId(); }
    [[nodiscard]] int routeHops() const { return _session.routeHops; }
    [[nodiscard]] const QSet<QString> &routeTried() const { return _session.routeTried; }
    [[nodiscard]] bool healthTimerActive() const { return _health.active(); }
    [[nodiscard]] int roundsStarted() const { return _roundsStarted; }

private:
    [[nodiscard]] bool enhancedIntent() const { return _roles.engine.tunEnabled(); }
    void beginRound(bool autoRepaired);
    void endSession();
    void resetSmartSwitch();
    QCoro::Task<> handleRepair(ConnectRepair repair);

    ConnectFlowRoles _roles;
    FlowSession _session;
    FlowReporter _reporter;
    ForcedNodeRunner _forced;
    RouteFailoverRunner _route;
    CheckPipeline _pipeline;
    HealthCheck _health;

    std::unique_ptr<ClockTimer> _checkTimer;
    bool _sessionConnected = false;
    std::optional<QDateTime> _sessionStartedAt;
    CoreStatus _lastStatus = CoreStatus::disconnected;
    int _roundsStarted = 0;
    // The excluded node in use a round was asked for; none while the node in
    // use is not excluded.
    std::optional<QString> _excludedInUse;
};
