#pragma once

// The connect flow's view of the running application: the controller's state
// cells, the engine, the helper service, the system-proxy channel, the
// registry, the network interfaces, analytics and the client reports. Reads
// that may block (the registry, the interface list) run in workers, so a
// check round never stalls the UI thread. The smart selection and switch are
// asked through ConnectFlowSmart; without one, every answer is "none".

#include "manager/connect_flow/connect_flow_manager.h"
#include "manager/connect_flow/connection_probes.h"
#include "providers/derived_cell.h"
#include "providers/state_cell.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Analytics;
class AppController;
class ClientReportOutbox;
class Registry;
class StateContainer;

namespace plugins {
class Proxy;
}  // namespace plugins

// The smart node selection and switch the flow consults.
class ConnectFlowSmart {
public:
    virtual ~ConnectFlowSmart() = default;
    virtual QCoro::Task<NodeProbeVerdict> probeNodeDetailed(QString node, std::function<bool()> stillCurrent) = 0;
    virtual QCoro::Task<RoutePick> pickBest(QStringList candidates, QSet<QString> tried) = 0;
    [[nodiscard]] virtual std::optional<bool> freshRecord(const QString &node) const = 0;
    virtual QCoro::Task<bool> maybeSmartSwitch(ConnectFailReason reason) = 0;
    virtual void recheckNode(QString node, QString source) = 0;
    virtual void exploreOne(QStringList candidates) = 0;
    [[nodiscard]] virtual bool switchingSuspended() const = 0;
    virtual void onSmartSwitchReset() = 0;
    virtual void onSmartSessionEnd() = 0;
};

// No smart selection: probes are inconclusive, nothing is picked or switched.
class NoSmartSelect final : public ConnectFlowSmart {
public:
    QCoro::Task<NodeProbeVerdict> probeNodeDetailed(QString node, std::function<bool()> stillCurrent) override;
    QCoro::Task<RoutePick> pickBest(QStringList candidates, QSet<QString> tried) override;
    [[nodiscard]] std::optional<bool> freshRecord(const QString &) const override { return std::nullopt; }
    QCoro::Task<bool> maybeSmartSwitch(ConnectFailReason reason) override;
    void recheckNode(QString, QString) override {}
    void exploreOne(QStringList) override {}
    [[nodiscard]] bool switchingSuspended() const override { return false; }
    void onSmartSwitchReset() override {}
    void onSmartSessionEnd() override {}
};

struct ConnectFlowHostDeps {
    AppController *controller = nullptr;    // required
    Analytics *analytics = nullptr;         // none: no analytics events
    ClientReportOutbox *reports = nullptr;  // none: reports are dropped
    // Where the system proxy is read; none: the current user's registry.
    std::shared_ptr<Registry> registry{};
    // The system-proxy channel; none: the flow never sets the proxy itself.
    plugins::Proxy *proxy = nullptr;
    // The machine's interfaces (called in a worker); none: listInterfaces.
    std::function<QList<InterfaceInfo>()> interfaces{};
    // The data probe's targets; none: probeTargets().
    std::optional<QList<QUrl>> probeTargets{};
    ProbeLimits probeLimits{};
    ConnectFlowSmart *smart = nullptr;  // none: NoSmartSelect
};

class AppConnectFlowHost final : public ConnectFlowHost {
public:
    explicit AppConnectFlowHost(ConnectFlowHostDeps deps);
    ~AppConnectFlowHost() override;
    AppConnectFlowHost(const AppConnectFlowHost &) = delete;
    AppConnectFlowHost &operator=(const AppConnectFlowHost &) = delete;

    // The dashboard's smart-switch notice: none while hidden.
    StateCell<std::optional<ConnectSwitchInfo>> switchNotice;

    [[nodiscard]] StateContainer &container() const;
    [[nodiscard]] AppController &controller() const { return *_deps.controller; }

    // The probe through the system's route, as the application's own
    // connectivity check takes it.
    QCoro::Task<DataProbeResult> probeSystemRoute(std::chrono::milliseconds overall);

    [[nodiscard]] bool isStarted() const override;
    [[nodiscard]] CoreStatus coreStatus() const override;
    [[nodiscard]] QList<Group> groups() const override;
    [[nodiscard]] QMap<QString, QString> selectedMap() const override;
    [[nodiscard]] int mixedPort() const override;
    [[nodiscard]] bool tunEnabled() const override;
    [[nodiscard]] bool smartSwitchNode() const override;
    [[nodiscard]] QString lockedNode() const override;
    [[nodiscard]] bool closeConnections() const override;
    [[nodiscard]] QStringList bypassDomain() const override;
    [[nodiscard]] QString testUrl() const override;
    [[nodiscard]] bool exiting() const override;
    [[nodiscard]] QString profileSelection(const QString &group) const override;

    QCoro::Task<Delay> getDelay(QString url, QString node) override;
    QCoro::Task<> restartCore() override;
    QCoro::Task<bool> changeProxyCoreOnly(QString group, QString node, std::function<bool()> isCurrent) override;
    QCoro::Task<bool> changeProxyUnified(QString group, QString node, std::function<bool()> isCurrent,
                                         bool keepConnections) override;
    void closeAllConnections() override;
    void resetConnections() override;
    void updateGroupsDebounce() override;
    void clearAutoGroupPin() override;
    void updateCurrentSelectedMap(QString group, QString node) override;

    QCoro::Task<bool> helperRunning() override;
    QCoro::Task<AuthorizeCode> authorizeCore() override;
    QCoro::Task<std::optional<QString>> detectRivalVpnAdapter() override;
    QCoro::Task<std::optional<QString>> findOwnTunAdapterIp() override;
    QCoro::Task<std::optional<bool>> systemProxyApplied(int port) override;
    bool startProxy(int port, QStringList bypass) override;
    QCoro::Task<DataProbeResult> probeRealData(ProbeVia via, int mixedPort, std::chrono::milliseconds overall) override;
    void openProxiesPage() override;
    void showNotifier(QString message) override;
    void setSwitchNotice(std::optional<ConnectSwitchInfo> info) override;
    void setDataStuck(bool stuck) override;
    [[nodiscard]] bool dataStuck() const override;

    void queueTelemetryEvent(Json event) override;
    void trackAnalytics(QString name, Json properties) override;
    void trackTrafficDay() override;
    void recordReport(ReportStep step) override;
    [[nodiscard]] QString newFlowId() override;

    QCoro::Task<NodeProbeVerdict> probeNodeDetailed(QString node, std::function<bool()> stillCurrent) override;
    [[nodiscard]] bool isHardExcluded(const QString &node) const override;
    QCoro::Task<RoutePick> pickBest(QStringList candidates, QSet<QString> tried) override;
    [[nodiscard]] std::optional<bool> freshRecord(const QString &node) const override;
    QCoro::Task<bool> maybeSmartSwitch(ConnectFailReason reason) override;
    void recheckNode(QString node, QString source) override;
    void exploreOne(QStringList candidates) override;
    [[nodiscard]] QString transportOfNode(const QString &node) const override;
    [[nodiscard]] bool switchingSuspended() const override;
    void onSmartSwitchReset() override;
    void onSmartSessionEnd() override;

    // The smart selection and switch, once the program has made them; none: NoSmartSelect.
    void setSmart(ConnectFlowSmart *smart) { _deps.smart = smart; }

private:
    [[nodiscard]] AppController &c() const { return *_deps.controller; }
    [[nodiscard]] ConnectFlowSmart &smart() const { return _deps.smart ? *_deps.smart : _noSmart; }

    ConnectFlowHostDeps _deps;
    mutable NoSmartSelect _noSmart;
    Watch<Derived<QString>> _testUrl;
};
