#pragma once

// The roles the connect flow reaches the rest of the application through.
// Each part of the flow takes only the roles it uses; the program implements
// them over its controller (controller/app_flow_*.h), the tests with one set
// of fakes. UI thread only.

#include "common/analytics/client_report_records.h"
#include "common/connect_states/connect_flow_state.h"
#include "common/json.h"
#include "core/data_probe_result.h"
#include "enum/enums.h"
#include "manager/connect_flow/connection_probes.h"
#include "manager/scheduler/smart_select.h"
#include "models/core/delay.h"
#include "models/group.h"
#include "common/result.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

// The engine the flow checks: whether it runs and is connected, what it runs
// with, its delay test and its restart.
class FlowEngine {
public:
    virtual ~FlowEngine() = default;
    [[nodiscard]] virtual bool isStarted() const = 0;
    [[nodiscard]] virtual CoreStatus coreStatus() const = 0;
    // The program is on its way out: the flow begins nothing new.
    [[nodiscard]] virtual bool exiting() const = 0;
    [[nodiscard]] virtual bool tunEnabled() const = 0;
    [[nodiscard]] virtual int mixedPort() const = 0;
    // The address the delay test fetches through a node.
    [[nodiscard]] virtual QString testUrl() const = 0;
    virtual QCoro::Task<Delay> getDelay(QString url, QString node) = 0;
    virtual QCoro::Task<> restartCore() = 0;
};

// The engine's node groups, the selection in them and the user's rules about
// moving it.
class FlowNodes {
public:
    virtual ~FlowNodes() = default;
    [[nodiscard]] virtual QList<Group> groups() const = 0;
    [[nodiscard]] virtual QMap<QString, QString> selectedMap() const = 0;
    // The current profile's stored selection of a group ("" when none).
    [[nodiscard]] virtual QString profileSelection(const QString &group) const = 0;
    // The node the user locked the selection to ("" when none).
    [[nodiscard]] virtual QString lockedNode() const = 0;
    // Whether the user lets the flow move a failing node on by itself.
    [[nodiscard]] virtual bool smartSwitchNode() const = 0;
    // A node the user excluded from every automatic choice.
    [[nodiscard]] virtual bool isHardExcluded(const QString &node) const = 0;
};

// Moving the selection: on the engine alone, or on the engine and in the
// stored profile, and what follows a move.
class FlowNodeSwitch {
public:
    virtual ~FlowNodeSwitch() = default;
    // False when the move did not happen (or `isCurrent` said it no longer
    // should).
    virtual QCoro::Task<bool> changeProxyCoreOnly(QString group, QString node, std::function<bool()> isCurrent) = 0;
    virtual QCoro::Task<bool> changeProxyUnified(QString group, QString node, std::function<bool()> isCurrent,
                                                 bool keepConnections) = 0;
    // The connections the old node carried end (closed or reset, as the user
    // chose), so they take the new node.
    virtual void releaseConnections() = 0;
    virtual void updateGroupsDebounce() = 0;
    virtual void clearAutoGroupPin() = 0;
    // The stored selection of a group, without touching the engine.
    virtual void persistSelection(QString group, QString node) = 0;
};

// The machine around the engine: the helper service, the network adapters,
// the system proxy and the real data probe.
class FlowSystem {
public:
    virtual ~FlowSystem() = default;
    virtual QCoro::Task<bool> helperRunning() = 0;
    virtual QCoro::Task<AuthorizeCode> authorizeCore() = 0;
    // The name of another VPN's adapter that may hold the routes.
    virtual QCoro::Task<std::optional<QString>> detectRivalVpnAdapter() = 0;
    virtual QCoro::Task<std::optional<QString>> findOwnTunAdapterIp() = 0;
    // Whether the system proxy points at the port; an error when its settings
    // could not be read.
    virtual QCoro::Task<Result<bool>> systemProxyApplied(int port) = 0;
    // Points the system proxy at the port again (with the user's bypass
    // list); false when the platform has no system-proxy channel.
    virtual bool startProxy(int port) = 0;
    virtual QCoro::Task<DataProbeResult> probeRealData(ProbeVia via, int mixedPort,
                                                       std::chrono::milliseconds overall) = 0;
};

// What the user sees of the flow beside the steps.
class FlowScreen {
public:
    virtual ~FlowScreen() = default;
    virtual void openProxiesPage() = 0;
    virtual void showNotifier(QString message) = 0;
    // The dashboard's smart-switch notice; none hides it.
    virtual void setSwitchNotice(std::optional<ConnectSwitchInfo> info) = 0;
    virtual void setDataStuck(bool stuck) = 0;
    [[nodiscard]] virtual bool dataStuck() const = 0;
};

// Where the flow's measurements and reports go.
class FlowReports {
public:
    virtual ~FlowReports() = default;
    virtual void queueTelemetryEvent(Json event) = 0;
    virtual void trackAnalytics(QString name, Json properties) = 0;
    virtual void trackTrafficDay() = 0;
    virtual void recordReport(ReportStep step) = 0;
    [[nodiscard]] virtual QString newFlowId() = 0;
};

struct RoutePick {
    std::optional<QString> verified;
    std::optional<QString> fallback;
};

// The smart node selection and switch the flow consults.
class FlowSmart {
public:
    virtual ~FlowSmart() = default;
    virtual QCoro::Task<NodeProbeVerdict> probeNodeDetailed(QString node, std::function<bool()> stillCurrent) = 0;
    virtual QCoro::Task<RoutePick> pickBest(QStringList candidates, QSet<QString> tried) = 0;
    // None: no fresh measurement; else whether it was a success.
    [[nodiscard]] virtual std::optional<bool> freshRecord(const QString &node) const = 0;
    virtual QCoro::Task<bool> maybeSmartSwitch(ConnectFailReason reason) = 0;
    virtual void recheckNode(QString node, QString source) = 0;
    virtual void exploreOne(QStringList candidates) = 0;
    [[nodiscard]] virtual bool switchingSuspended() const = 0;
    // The switch's tries, count and suspension start again.
    virtual void onSmartSwitchReset() = 0;
    virtual void onSmartSessionEnd() = 0;
};

// The flow's rounds as a part that moved the node (a forced node, a route
// entry, the smart switch) hands them on.
class FlowRounds {
public:
    virtual ~FlowRounds() = default;
    // A plain round begins now; its checks run after the debounce.
    virtual void restartRound() = 0;
    // A smart switch takes the round it was made in over: a round that shows
    // the switch begins at once (the old one can no longer end as failed),
    // and the checks round scheduled next carries it too.
    virtual void beginSwitchRound(ConnectSwitchInfo info) = 0;
    virtual void scheduleChecks() = 0;
    // The node a switch is moving the main group to, so the selection change
    // it causes is recognised as the flow's own; none once it failed.
    virtual void noteSwitchTarget(std::optional<QString> node) = 0;
    // One "node_switch" step of the connect report: a route entry (route
    // failover) or a node of the main group (smart switch).
    virtual void recordNodeSwitch(bool entry, const QString &from, int hop, ConnectFailReason reason, const QString &to,
                                  bool verified) = 0;
};

// Every role the flow is made over; each must outlive it.
struct ConnectFlowRoles {
    FlowEngine &engine;
    FlowNodes &nodes;
    FlowNodeSwitch &switcher;
    FlowSystem &system;
    FlowScreen &screen;
    FlowReports &reports;
    FlowSmart &smart;
};
