/*
 * Wires the scheduler's shared instances to one engine controller for as long as a
 * SchedulerServices object lives. The constructor builds in order of dependency: the runtime over
 * the engine, the refresh over the runtime, the smart selection, then the parts the gateway and
 * the heartbeat both work from. On the way it leaves callbacks in the session, the selection, the
 * controller and the gateway, some of which hold plain pointers into this object. The destructor
 * takes them back before its members are freed.
 */
#include "controller/scheduler_services.h"

#include "common/antiblock/gateway_client.h"
#include "common/request/request_targets.h"
#include "controller/scheduler_heartbeat.h"
#include "controller/scheduler_neighbours.h"
#include "core/core_controller.h"
#include "manager/connect_flow/connection_probes.h"
#include "manager/scheduler/network_observation.h"
#include "manager/scheduler/scheduler_engine_ports.h"
#include "manager/scheduler/scheduler_receipts.h"
#include "manager/scheduler/scheduler_refresh.h"
#include "manager/scheduler/scheduler_runtime.h"
#include "manager/scheduler/scheduler_selection.h"
#include "manager/scheduler/scheduler_session.h"
#include "manager/scheduler/smart_select.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

QStringList defaultDownloadTargets() {
    QStringList targets;
    for (const QUrl &url : probeTargets()) targets << url.toString();
    return targets;
}

}  // namespace

SchedulerServices::SchedulerServices(CoreController &core, SchedulerIdentityState &identity, Options options)
    : _core(core), _gateway(options.gateway),
      _outbox(options.outbox ? *options.outbox : SchedulerReceiptOutbox::instance()) {
    SchedulerSession &s = session();
    SchedulerSelection &sel = selection();
    s.setOnRotate([](const QString &context) { networkObservation().bind(context); });
    // The callback above hears only of later rotations, so the context the session already has is
    // bound here.
    networkObservation().bind(s.schedulerContext());

    // A new status may change which nodes the engine excludes: rankings follow.
    _runtime = std::make_unique<SchedulerRuntime>(schedulerEngineCallFor(core), [&sel] { sel.changed(); });
    // The lookup keeps a plain pointer inside a selection this object does not own; it holds good
    // only until the destructor replaces the lookup.
    SchedulerRuntime *runtime = _runtime.get();
    sel.setInstalledRuleLookup([runtime](const QString &proxy) { return runtime->ruleForProxy(proxy); });

    SchedulerRefresh::Parts parts;
    parts.session = &s;
    parts.selection = &sel;
    parts.identity = &identity;
    parts.runtime = runtime;
    parts.outbox = &_outbox;
    parts.setEngineHooks = [&core](std::function<void()> invalidateCore, std::function<void()> coreReady) {
        core.onCoreInvalidate = std::move(invalidateCore);
        core.onCoreReady = std::move(coreReady);
    };
    _refresh = std::make_unique<SchedulerRefresh>(std::move(parts));

    SmartSelectPorts ports = smartSelectPortsFor(
        core, options.downloadTargets.isEmpty() ? defaultDownloadTargets() : options.downloadTargets,
        options.reachTarget.isEmpty() ? RequestTargets::current().reachTestUrl : options.reachTarget);
    ports.beginObservation = [] { return networkObservation().begin(); };
    // When the finished observation carries no network_observation field, the engine gets nullopt
    // rather than a null Json.
    ports.finishObservation = [](const Json &snapshot) -> std::optional<Json> {
        const Json fields = networkObservation().finish(std::optional<Json>(std::in_place, snapshot));
        const auto it = fields.find("network_observation");
        if (it == fields.end()) return std::nullopt;
        return std::optional<Json>(std::in_place, *it);
    };
    _smartSelect = std::make_unique<SmartSelectEngine>(std::move(ports), sel);
    if (options.telemetrySink) _smartSelect->setTelemetrySink(std::move(options.telemetrySink));

    SchedulerRefresh *refresh = _refresh.get();

    SchedulerParts shared;
    shared.session = &s;
    shared.selection = &sel;
    shared.outbox = &_outbox;
    shared.observation = &networkObservation();
    shared.refresh = [refresh] { refresh->refresh(); };
    // The gateway's side takes a copy of the parts, so this has to come before they are moved into
    // the heartbeat.
    if (_gateway) _gateway->setNeighbours(std::make_shared<SchedulerNeighbours>(shared));
    _heartbeat = std::make_unique<SchedulerHeartbeat>(std::move(shared));
}

// The body runs before any member is destroyed, so the hooks are withdrawn while the runtime and
// the refresh still exist.
SchedulerServices::~SchedulerServices() {
    if (_gateway) _gateway->setNeighbours(nullptr);
    _core.onCoreInvalidate = nullptr;
    _core.onCoreReady = nullptr;
    // Replaces the lookup that captured the runtime; from here on a lookup finds no installed
    // rule.
    selection().setInstalledRuleLookup([](const QString &) { return std::optional<SchedulerNodeRule>(); });
    session().setOnRotate({});
}

SchedulerSession &SchedulerServices::session() const { return SchedulerSession::instance(); }

SchedulerSelection &SchedulerServices::selection() const { return SchedulerSelection::instance(); }

bool SchedulerServices::isHardExcluded(const QString &node) const { return selection().isHardExcluded(node); }

void SchedulerServices::refreshRuntime() { _refresh->refresh(); }
