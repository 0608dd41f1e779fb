/*
 * Lets the connect flow ask about the machine it runs on and act on it. Questions for the helper
 * go to the controller's system operations, while interfaces and registry are read in workers from
 * copies taken beforehand. The proxy is set without waiting for the outcome, so the flow learns it
 * by asking systemProxyApplied later. The data probe gets its options here and, for the system
 * route, a callback that looks up the proxy of each address.
 */
#include "controller/app_flow_system.h"

#include "common/common_print.h"
#include "common/detached_task.h"
#include "common/request/http_overrides.h"
#include "common/request/request_environment.h"
#include "common/desktop/system.h"
#include "common/task/worker.h"
#include "controller/app_controller.h"
#include "plugins/proxy/proxy.h"
#include "platform/registry.h"
#include "providers/state_container.h"

using namespace Qt::StringLiterals;

namespace {

// The system route of one URL as a proxy directive.
QString directiveOf(const QNetworkProxy &proxy) {
    if (proxy.type() == QNetworkProxy::NoProxy || proxy.type() == QNetworkProxy::DefaultProxy) return u"DIRECT"_s;
    return u"PROXY "_s + proxy.hostName() + u':' + QString::number(proxy.port());
}

// The channel's answer is not awaited; a failure is worth a line.
QCoro::Task<> startProxyQuietly(plugins::Proxy *proxy, int port, QStringList bypass) {
    // An error answer is logged here because startProxy has already returned true by then.
    QCoro::Task<plugins::ProxyAnswer> call = proxy->startProxy(port, std::move(bypass));
    const plugins::ProxyAnswer answer = co_await std::move(call);
    if (!answer)
        CommonPrint::instance().log(u"[connect-flow] startProxy failed: "_s + answer.error(), LogLevel::warning);
}

}  // namespace

AppFlowSystem::AppFlowSystem(AppController &controller, AppFlowSystemDeps deps)
    : _c(controller), _deps(std::move(deps)) {
    // Fills the gaps once, so the methods below can use both without a null check. The other
    // dependencies stay as given.
    if (!_deps.registry) _deps.registry = currentUserRegistry();
    if (!_deps.interfaces) _deps.interfaces = [] { return listInterfaces(); };
}

QCoro::Task<bool> AppFlowSystem::helperRunning() {
    QCoro::Task<bool> checking = _c.system().checkIsAdmin();
    co_return co_await std::move(checking);
}

QCoro::Task<AuthorizeCode> AppFlowSystem::authorizeCore() {
    QCoro::Task<AuthorizeCode> authorizing = _c.system().authorizeCore();
    co_return co_await std::move(authorizing);
}

QCoro::Task<std::optional<QString>> AppFlowSystem::detectRivalVpnAdapter() {
    QCoro::Task<std::optional<QString>> detecting = _c.system().detectRivalVpnAdapter();
    co_return co_await std::move(detecting);
}

QCoro::Task<std::optional<QString>> AppFlowSystem::findOwnTunAdapterIp() {
    // The function and the device name are copied before the worker starts, so the worker touches
    // neither this object nor the configuration cells.
    auto list = _deps.interfaces;
    const QString device = _c.ref().config.patchClashConfigProvider.value().tun.device;
    QCoro::Task<std::optional<QString>> finding = pelko::task::runInWorker(
        [list, device]() -> std::optional<QString> { return ownTunAdapterIpIn(list(), device); });
    co_return co_await std::move(finding);
}

QCoro::Task<Result<bool>> AppFlowSystem::systemProxyApplied(int port) {
    // The worker's own share keeps the registry alive until the read is over, whatever happens to
    // this object.
    std::shared_ptr<Registry> registry = _deps.registry;
    QCoro::Task<std::optional<bool>> reading = pelko::task::runInWorker(
        [registry, port]() -> std::optional<bool> { return systemProxyAppliedIn(*registry, port); });
    const std::optional<bool> applied = co_await std::move(reading);
    // Unreadable settings are an error, not "not applied": the flow must be able to tell a failed
    // read from a proxy that is really off, which is success(false).
    if (!applied) co_return Result<bool>::error(u"system proxy settings unreadable"_s);
    co_return Result<bool>::success(*applied);
}

// True means the request was sent, not that the proxy is set. False means there is no channel and
// nothing was tried.
bool AppFlowSystem::startProxy(int port) {
    if (!_deps.proxy) return false;
    QStringList bypass = _c.ref().config.networkSettingProvider.value().bypassDomain;
    runDetached(startProxyQuietly(_deps.proxy, port, std::move(bypass)));
    return true;
}

QCoro::Task<DataProbeResult> AppFlowSystem::probeRealData(ProbeVia via, int port, std::chrono::milliseconds overall) {
    ProbeOptions options;
    options.mixedPort = port;
    options.targets = _deps.probeTargets;
    options.limits = _deps.probeLimits;
    options.overall = overall;
    // Only the system route needs the lookup; for the others it stays unset. The callback keeps
    // the request host by reference, so the host must outlive the probe.
    if (via == ProbeVia::system)
        options.systemFindProxy = [&host = _c.requestHost()](const QUrl &url) {
            return directiveOf(TarnvelHttpOverrides(host).handleFindProxy(url));
        };
    // The leading :: selects the free function; without it the name would find this method.
    QCoro::Task<DataProbeResult> probing = ::probeRealData(via, std::move(options));
    co_return co_await std::move(probing);
}

// Uses the mixed port configured at the time of the call; a change during the probe does not
// affect it.
QCoro::Task<DataProbeResult> AppFlowSystem::probeSystemRoute(std::chrono::milliseconds overall) {
    const int port = int(_c.ref().config.patchClashConfigProvider.value().mixedPort);
    QCoro::Task<DataProbeResult> probing = probeRealData(ProbeVia::system, port, overall);
    co_return co_await std::move(probing);
}
