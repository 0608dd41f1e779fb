#include "controller/connect_flow_services.h"

#include "common/analytics/analytics.h"
#include "common/analytics/client_report_outbox.h"
#include "common/app_path.h"
#include "controller/app_controller.h"
#include "controller/connect_flow_smart.h"
#include "manager/scheduler/network_observation.h"
#include "platform/preferences_store.h"
#include "plugins/proxy/proxy.h"
#include "providers/state_container.h"

using namespace std::chrono_literals;

namespace {

std::shared_ptr<NodeForceStore> defaultForceStore() {
    return preferencesNodeForceStore(std::make_shared<PreferencesStore>(AppPath::instance().sharedPreferencesPath()));
}

}  // namespace

ConnectFlowServices::ConnectFlowServices(ConnectFlowHostDeps host, ConnectFlowOptions options)
    : _host(std::move(host)), _flow(options.flow ? *options.flow : connectFlow()),
      _force(options.forceStore ? options.forceStore : defaultForceStore()) {
    _manager = std::make_unique<ConnectFlowManager>(_host, _flow, _force, options.timing);
    if (options.smartSelect) {
        _smart = std::make_unique<ProgramSmartSelect>(*options.smartSelect, _host, *_manager, _flow);
        _host.setSmart(_smart.get());
    }
    listen();
    _controller = &_host.controller();
    _controller->setConnectFlow(&_startPort);
}

ConnectFlowServices::~ConnectFlowServices() {
    if (_controller && _controller->deps().connectFlow == &_startPort) _controller->setConnectFlow(nullptr);
    _host.setSmart(nullptr);
    _smart.reset();
}

void ConnectFlowServices::listen() {
    StateContainer &c = _host.container();
    ConnectFlowManager *manager = _manager.get();
    c.app.coreStatusProvider.listen(
        &_context, [manager](const CoreStatus &, const CoreStatus &) { manager->onCoreStatusChanged(); });
    _isStart = c.layout.isStartProvider.watch();
    _isStart->cell.listen(&_context, [manager](const bool &previous, const bool &next) {
        if (previous != next) manager->onStartedChanged();
    });
    _selectedMap = c.lookups.selectedMapProvider.watch();
    _selectedMap->cell.listen(&_context,
                              [manager](const QMap<QString, QString> &previous, const QMap<QString, QString> &next) {
                                  manager->onSelectedMapChanged(previous, next);
                              });
    c.config.patchClashConfigProvider.listen(&_context,
                                             [manager](const ClashConfig &previous, const ClashConfig &next) {
                                                 manager->onTunChanged(previous.tun.enable, next.tun.enable);
                                                 manager->onModeChanged(previous.mode, next.mode);
                                             });
}

void ConnectFlowServices::bindHeartbeat(Heartbeat::Deps &deps) {
    AppConnectFlowHost *host = &_host;
    // The heartbeat stops waiting after 18 s; the transfer itself ends then too.
    deps.probe = [host] { return host->probeSystemRoute(18s); };
    NodeForceState *force = &_force;
    deps.owners.ingestNodeForce = [force](const Json &data) { force->ingestHeartbeat(data); };
    deps.owners.networkScope = [] {
        const Json fields = networkObservation().requestFields();
        const auto scope = fields.find("network_scope");
        return scope == fields.end() ? Json() : *scope;
    };
}

std::unique_ptr<ConnectFlowServices> createConnectFlow(AppController &controller, SmartSelectEngine *smartSelect) {
    static plugins::Proxy proxy;
    ConnectFlowHostDeps deps;
    deps.controller = &controller;
    deps.analytics = &Analytics::instance();
    deps.reports = &clientReportOutbox();
    deps.proxy = &proxy;
    ConnectFlowOptions options;
    options.smartSelect = smartSelect;
    return std::make_unique<ConnectFlowServices>(std::move(deps), std::move(options));
}
