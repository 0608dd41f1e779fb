#pragma once

// The connect flow's machine: the helper service through the controller's
// system operations, the network interfaces and the registry (read in
// workers, so a check round never stalls the UI thread), the system-proxy
// channel and the real data probe.

#include "manager/connect_flow/flow_roles.h"
#include "manager/connect_flow/connection_probes.h"

#include <QList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class AppController;
class Registry;

namespace plugins {
class Proxy;
}  // namespace plugins

struct AppFlowSystemDeps {
    // Where the system proxy is read; none: the current user's registry.
    std::shared_ptr<Registry> registry{};
    // The system-proxy channel; none: the flow never sets the proxy itself.
    plugins::Proxy *proxy = nullptr;
    // The machine's interfaces (called in a worker); none: listInterfaces.
    std::function<QList<InterfaceInfo>()> interfaces{};
    // The data probe's targets; none: probeTargets().
    std::optional<QList<QUrl>> probeTargets{};
    ProbeLimits probeLimits{};
};

class AppFlowSystem final : public FlowSystem {
public:
    AppFlowSystem(AppController &controller, AppFlowSystemDeps deps);

    QCoro::Task<bool> helperRunning() override;
    QCoro::Task<AuthorizeCode> authorizeCore() override;
    QCoro::Task<std::optional<QString>> detectRivalVpnAdapter() override;
    QCoro::Task<std::optional<QString>> findOwnTunAdapterIp() override;
    QCoro::Task<Result<bool>> systemProxyApplied(int port) override;
    bool startProxy(int port) override;
    QCoro::Task<DataProbeResult> probeRealData(ProbeVia via, int mixedPort, std::chrono::milliseconds overall) override;

    // The probe through the system's route, as the application's own
    // connectivity check takes it.
    QCoro::Task<DataProbeResult> probeSystemRoute(std::chrono::milliseconds overall);

private:
    AppController &_c;
    AppFlowSystemDeps _deps;
};
