#include "application/app_services.h"

#include "common/antiblock/endpoint_pool.h"
#include "common/antiblock/gateway_client.h"
#include "common/antiblock/gateway_service.h"
#include "common/app_path.h"
#include "common/system.h"
#include "common/request/request.h"
#include "common/request/request_environment.h"
#include "controller/app_controller.h"
#include "core/core_controller.h"
#include "core/core_digest.h"
#include "core/helper_client.h"
#include "platform/linux/helper_digests.h"
#include "platform/linux/systemd_service_control.h"
#include "providers/state_container.h"
#include "state/global_state.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

SystemdServiceOptions serviceOptions() {
    SystemdServiceOptions o;
    const QDir dir(AppPath::instance().executableDirPath());
    o.hostPath = dir.filePath(u"pelko-service-host"_s);
    o.helperPath = AppPath::instance().helperPath();
    o.hostSha256 = HelperDigests::hostSHA256();
    o.helperSha256 = HelperDigests::helperSHA256();
    return o;
}

QCoro::Task<Result<FileResponse>> fetchProfile(QString url) {
    QCoro::Task<Result<HttpResponse>> fetching = Request::instance().getFileResponseForUrlDirect(url);
    const Result<HttpResponse> fetched = co_await std::move(fetching);
    if (!fetched) co_return Result<FileResponse>::error(fetched.message);
    FileResponse out;
    out.body = fetched.data->body;
    for (auto it = fetched.data->headers.cbegin(); it != fetched.data->headers.cend(); ++it)
        out.headers.push_back({it.key().toUtf8(), it.value().toUtf8()});
    co_return Result<FileResponse>::success(std::move(out));
}

}  // namespace

struct AppServices::Parts {
    Parts(StateContainer &container, GlobalState &global, Window *window)
        : serviceControl(elevation, serviceOptions()),
          helper(HelperClient::Options{HelperClient::portFromEnvironment(), CoreDigest::coreSHA256(),
                                       AppPath::instance().corePath(), std::chrono::milliseconds(2000)}),
          windows(Windows::Deps{&serviceControl, &elevation, [this] { return helper.pingHelper(); }}),
          system(windows, window) {
        AppController::Deps deps;
        deps.container = &container;
        deps.global = &global;
        deps.core = &CoreController::instance();
        deps.system = &system;
        deps.profileFiles.fetch = [](QString url) { return fetchProfile(std::move(url)); };
        deps.profileFiles.validate = [](QString path) { return CoreController::instance().validateConfig(path); };
        deps.gatewayDirectRules = [] { return gatewayDirectRules(gateway().pool()); };
        controller = std::make_unique<AppController>(std::move(deps));
        controller->installRequestHooks(RequestEnvironment::global());
    }

    PkexecElevation elevation;
    SystemdServiceControl serviceControl;
    HelperClient helper;
    Windows windows;
    System system;
    std::unique_ptr<AppController> controller;
};

AppServices::AppServices(StateContainer &container, GlobalState &global, Window *window)
    : _parts(std::make_unique<Parts>(container, global, window)) {}

AppServices::~AppServices() = default;

AppController &AppServices::controller() const { return *_parts->controller; }

System &AppServices::system() const { return _parts->system; }
