/*
 * Builds the long-lived objects behind the application controller and ties them together with
 * callbacks. They all sit in one private struct: the service helpers come first, then the
 * controller that is handed them, then the two managers that follow the controller. The system
 * proxy is optional, and with a null channel both the shell's proxy hooks and the proxy manager
 * are left out. The accessors return references, so what they give out must not be used after this
 * object is gone, except the request object, which comes from outside and is not owned here.
 */
#include "application/app_services.h"

#include "common/antiblock/endpoint_pool.h"
#include "common/antiblock/gateway_client.h"
#include "common/antiblock/gateway_service.h"
#include "common/app_path.h"
#include "common/desktop/system.h"
#include "common/request/request.h"
#include "common/system_proxy/proxy.h"
#include "controller/app_controller.h"
#include "controller/controller_shell.h"
#include "controller/flow_start_port.h"
#include "controller/core_manager_host.h"
#include "manager/start/proxy_manager.h"
#include "platform/proxy_channel/system_proxy_channel.h"
#include "platform/services/window_service.h"
#include "core/core_controller.h"
#include "core/core_digest.h"
#include "core/helper_client.h"
#include "platform/program/linux/helper_digests.h"
#include "platform/desktop/linux/systemd_service_control.h"
#include "providers/state_container.h"
#include "state/global_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace {

// Pairs each of the two programs with its expected SHA-256 digest. The host is looked for beside
// the running executable, while the helper's path comes from AppPath.
SystemdServiceOptions serviceOptions() {
    SystemdServiceOptions o;
    const QDir dir(AppPath::instance().executableDirPath());
    o.hostPath = dir.filePath(u"pelko-service-host"_s);
    o.helperPath = AppPath::instance().helperPath();
    o.hostSha256 = HelperDigests::hostSHA256();
    o.helperSha256 = HelperDigests::helperSHA256();
    return o;
}

// The cast gives null when there is no application object or it is not a GUI one, and the answer
// is then false.
bool applicationInFront() {
    const auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    return app && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

}  // namespace

// The url is taken by value so that it lives in the coroutine's frame; the request is only
// referenced and must outlive the task.
QCoro::Task<Result<FileResponse>> fetchProfileFile(Request &request, QString url) {
    QCoro::Task<Result<HttpResponse>> fetching = request.getFileResponseForUrlDirect(url);
    const Result<HttpResponse> fetched = co_await std::move(fetching);
    // Only the message is carried over, since the two results hold different data types.
    if (!fetched) co_return Result<FileResponse>::error(fetched.message);
    FileResponse out;
    out.body = fetched.data->body;
    for (auto it = fetched.data->headers.cbegin(); it != fetched.data->headers.cend(); ++it)
        out.headers.push_back({it.key().toUtf8(), it.value().toUtf8()});
    co_return Result<FileResponse>::success(std::move(out));
}

struct AppServices::Parts {
    Parts(StateContainer &container, GlobalState &global, ControllerParts parts, Window *window,
          WindowService &windowService, SystemProxyChannel *channel)
        : systemProxy(channel), request(parts.request), startPort(connectFlow()),
          serviceControl(elevation, serviceOptions()),
          helper(HelperClient::Options{HelperClient::portFromEnvironment(), CoreDigest::coreSHA256(),
                                       AppPath::instance().corePath(), std::chrono::milliseconds(2000)}),
          windows(Windows::Deps{&serviceControl, &elevation, [this] { return helper.pingHelper(); }}),
          system(windows, window) {
        // The callbacks below capture this or references and run later. Parts is held by a
        // unique_ptr, so its address stays fixed for them; the window service and the global state
        // must outlive the controller.
        AppController::Options deps;
        deps.profileFiles.fetch = [this](QString url) { return fetchProfileFile(request, std::move(url)); };
        deps.profileFiles.validate = [](QString path) { return CoreController::instance().validateConfig(path); };
        // The pool is read when the callback runs, not while the controller is being built.
        deps.gatewayDirectRules = [] { return gatewayDirectRules(gateway().pool()); };
        deps.afterNextFrame = [&windowService](std::function<void()> fn) {
            windowService.afterNextFrame(std::move(fn));
        };
        // These hooks have to be set before the controller is made, because parts.shell is moved
        // into it there.
        if (systemProxy) {
            parts.shell.proxy = proxy();
            parts.shell.readSystemProxy = [channel] { return channel->readState(); };
            parts.shell.stopProxyFromAnyThread = [channel](std::chrono::milliseconds limit) {
                return channel->stopFromAnyThread(limit);
            };
        }
        controller = std::make_unique<AppController>(container, global, CoreController::instance(), system,
                                                     AppController::Parts{.shared = parts.shared,
                                                                          .connectFlow = startPort,
                                                                          .scheduler = parts.scheduler,
                                                                          .requests = parts.requestHost,
                                                                          .shell = std::move(parts.shell)},
                                                     std::move(deps));
        // Listens to the engine from now on: a crash, log lines, delays,
        // connections and provider loads reach the state.
        coreManager = std::make_unique<CoreManagerHost>(*controller, applicationInFront);
        // The same condition as for the shell's hooks, so both use the channel or neither does.
        if (systemProxy) {
            ProxyManagerDeps p;
            p.isExiting = [&global] { return global.exiting; };
            p.proxy = proxy();
            // Narrows the channel's state to its settings and passes an error on unchanged. The
            // captured channel is not touched after the co_await: a lambda coroutine keeps its
            // captures in the closure, which may be gone by the time it resumes.
            p.readSettings = [channel]() -> QCoro::Task<Result<InternetSettings, RegistryError>> {
                QCoro::Task<Result<SystemProxyState, RegistryError>> reading = channel->readState();
                const Result<SystemProxyState, RegistryError> state = co_await std::move(reading);
                if (!state) co_return Result<InternetSettings, RegistryError>(state.error());
                co_return Result<InternetSettings, RegistryError>(state->settings);
            };
            proxyManager = std::make_unique<ProxyManager>(container.services.proxyStateProvider.watch(), std::move(p));
        }
    }

    // Members are built in this order and destroyed in reverse. The elevation must precede the
    // service control, which takes it in its constructor, and both, with the helper, must precede
    // windows, which gets pointers to them and a callback that pings the helper.
    SystemProxyChannel *systemProxy;
    Request &request;
    FlowStartPort startPort;
    PkexecElevation elevation;
    SystemdServiceControl serviceControl;
    HelperClient helper;
    Windows windows;
    System system;
    // These three are pointers because they are made in the constructor's body, once their options
    // are filled in. Being last, they are destroyed first, while everything they refer to above
    // still exists.
    std::unique_ptr<AppController> controller;
    std::unique_ptr<CoreManagerHost> coreManager;
    std::unique_ptr<ProxyManager> proxyManager;
};

AppServices::AppServices(StateContainer &container, GlobalState &global, ControllerParts parts, Window *window,
                         WindowService &windowService, SystemProxyChannel *systemProxy)
    : _parts(std::make_unique<Parts>(container, global, std::move(parts), window, windowService, systemProxy)) {}

// Defined here because the unique_ptr needs the complete Parts type to delete it.
AppServices::~AppServices() = default;

AppController &AppServices::controller() const { return *_parts->controller; }

FlowStartPort &AppServices::flowPort() const { return _parts->startPort; }

System &AppServices::system() const { return _parts->system; }

Request &AppServices::request() const { return _parts->request; }
