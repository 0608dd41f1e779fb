/*
 * Assembles the connect flow's roles over the controller, picks a smart selection, makes the
 * manager from both and keeps that manager informed of state changes. Control runs in a loop: a
 * listener set up in listen() tells the manager of a change, and the manager works through the
 * roles it was given. The smart selection exists before the manager and reaches it through this
 * object's forwarding overrides, so it must not ask for a round until the constructor has set
 * _manager. createConnectFlow wires in the process-wide parts, and bindHeartbeat lends two of the
 * roles to the heartbeat.
 */
#include "controller/connect_flow_services.h"

#include "common/analytics/analytics.h"
#include "common/analytics/client_report_outbox.h"
#include "common/app_path.h"
#include "controller/app_controller.h"
#include "controller/connect_flow_smart.h"
#include "controller/controller_shared.h"
#include "manager/scheduler/network_observation.h"
#include "manager/scheduler/scheduler_selection.h"
#include "platform/preferences_store.h"
#include "plugins/proxy/proxy.h"
#include "providers/state_container.h"
#include "state/global_state.h"

using namespace std::chrono_literals;

namespace {

std::shared_ptr<NodeForceStore> defaultForceStore() {
    return preferencesNodeForceStore(std::make_shared<PreferencesStore>(AppPath::instance().sharedPreferencesPath()));
}

}  // namespace

QCoro::Task<NodeProbeVerdict> ConnectFlowServices::NoSmartSelect::probeNodeDetailed(QString, std::function<bool()>) {
    co_return NodeProbeVerdict{};
}

QCoro::Task<RoutePick> ConnectFlowServices::NoSmartSelect::pickBest(QStringList, QSet<QString>) {
    co_return RoutePick{};
}

QCoro::Task<bool> ConnectFlowServices::NoSmartSelect::maybeSmartSwitch(ConnectFailReason) { co_return false; }

// Members are initialised in the order the class declares them, whatever the order written here.
// makeSmart takes references to the roles and _flow, so those come first, and _smart binds to
// *_ownSmart, so it comes last. With deps.smart given, makeSmart is not called and _program stays
// null.
ConnectFlowServices::ConnectFlowServices(AppController &controller, FlowStartPort &startPort, ConnectFlowDeps deps,
                                         ConnectFlowOptions options)
    : _controller(controller), _engine(controller), _nodes(controller), _switcher(controller),
      _system(controller, std::move(deps.system)), _screen(controller),
      _reports(controller.global(), deps.analytics, deps.reports), _flow(startPort.flow()),
      _force(options.forceStore ? options.forceStore : defaultForceStore()),
      _ownSmart(deps.smart ? nullptr : makeSmart(options.smartSelect)), _smart(deps.smart ? *deps.smart : *_ownSmart) {
    _manager = std::make_unique<ConnectFlowManager>(
        ConnectFlowRoles{_engine, _nodes, _switcher, _system, _screen, _reports, _smart}, _flow, _force,
        options.timing);
    // Has to follow the manager's construction, since the manager installs its own undo handler
    // and would otherwise replace this one.
    if (_program) _program->takeUndoButton();
    listen();
}

ConnectFlowServices::~ConnectFlowServices() {
    // Ended before anything is destroyed, so a change of the exclusions' counter from here on no
    // longer reaches the manager through its bare pointer.
    _lifetime.end();
    // The smart selection goes first: it hands the undo button back to the
    // manager's, which the manager then takes away.
    _ownSmart.reset();
    _manager.reset();
}

// The returned pointer owns the selection, while _program keeps a bare one for takeUndoButton.
// Without an engine _program stays null, and the manager's undo handler remains in place.
std::unique_ptr<FlowSmart> ConnectFlowServices::makeSmart(SmartSelectEngine *engine) {
    if (!engine) return std::make_unique<NoSmartSelect>();
    auto program = std::make_unique<ProgramSmartSelect>(
        *engine, _controller.shared().schedulerIdentity,
        ProgramSmartSelect::Roles{_engine, _nodes, _switcher, _screen, _reports, *this}, _flow);
    _program = program.get();
    return program;
}

void ConnectFlowServices::listen() {
    StateContainer &c = _controller.ref();
    ConnectFlowManager *manager = _manager.get();
    c.app.coreStatusProvider.listen(
        &_context, [manager](const CoreStatus &, const CoreStatus &) { manager->onCoreStatusChanged(); });
    // The watch is kept in a member because the listener sits on the cell it holds.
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
                                                 // Runs on each change of the configuration,
                                                 // whichever field it was, so the old and new value
                                                 // of either pair can be equal.
                                                 manager->onTunChanged(previous.tun.enable, next.tun.enable);
                                                 manager->onModeChanged(previous.mode, next.mode);
                                             });
    // Each status change of the installed rules raises the selection's counter.
    SchedulerSelection::instance().changes().listen([manager, life = _lifetime.token()](qint64) {
        // This listener is not tied to _context, so the token decides whether the manager may
        // still be called.
        if (!life.ended()) manager->onExclusionsChanged();
    });
}

// The callbacks hold bare pointers to _system and _force, so the heartbeat must not call them once
// these services are gone.
void ConnectFlowServices::bindHeartbeat(Heartbeat::Deps &deps) {
    AppFlowSystem *system = &_system;
    // The heartbeat stops waiting after 18 s; the transfer itself ends then too.
    deps.probe = [system] { return system->probeSystemRoute(18s); };
    NodeForceState *force = &_force;
    deps.owners.ingestNodeForce = [force](const Json &data) { force->ingestHeartbeat(data); };
    deps.owners.networkScope = [] {
        // The fields are kept in a local so that find and end refer to the same object. When there
        // is no scope, a default Json is returned.
        const Json fields = networkObservation().requestFields();
        const auto scope = fields.find("network_scope");
        return scope == fields.end() ? Json() : *scope;
    };
}

std::unique_ptr<ConnectFlowServices> createConnectFlow(AppController &controller, FlowStartPort &startPort,
                                                       SmartSelectEngine *smartSelect) {
    // Static because the services keep only a pointer to it: it is made on the first call and
    // lives until the process ends.
    static plugins::Proxy proxy;
    ConnectFlowDeps deps;
    deps.analytics = &Analytics::instance();
    deps.reports = &clientReportOutbox();
    deps.system.proxy = &proxy;
    ConnectFlowOptions options;
    options.smartSelect = smartSelect;
    return std::make_unique<ConnectFlowServices>(controller, startPort, std::move(deps), std::move(options));
}
