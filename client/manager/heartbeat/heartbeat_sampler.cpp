/*
 * Gathers everything one beat reports by asking the engine, the gateway, the session limit, the
 * scheduler and the application state in turn. Sampling works on copies of the traffic marks, the
 * usage tracker and the sample clock, and the caller hands the finished sample to commit once it
 * is staged. Only then do those copies become the new baseline and the queued telemetry leave its
 * queue, so traffic from a beat that was not staged is counted again by the next one. Connection
 * checks stand apart: they run once per connection, and their flag changes during sampling itself.
 */
#include "manager/heartbeat/heartbeat_sampler.h"

#include "common/analytics/analytics.h"
#include "common/antiblock/fallback_controller.h"
#include "common/antiblock/gateway_client.h"
#include "common/build_info.h"
#include "common/caught.h"
#include "common/clock.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "common/enum_meta.h"
#include "common/future_ext.h"
#include "common/json_fields.h"
#include "controller/app_controller.h"
#include "controller/proxies_controller_ext.h"
#include "core/core_controller.h"
#include "manager/connect_flow/flow_outcomes.h"
#include "manager/heartbeat/heartbeat_records.h"
#include "manager/scheduler/network_observation.h"
#include "manager/scheduler/scheduler_session.h"
#include "manager/heartbeat/session_limit.h"
#include "providers/state_container.h"
#include "state/global_state.h"

using namespace Qt::StringLiterals;
namespace CC = ConnectionCheckControllerExt;

namespace {

// The engine's cumulative proxied traffic; none when the engine does not
// answer. A failing read only leaves the proxied fields out.
QCoro::Task<std::optional<Traffic>> readProxied(SessionLimit *limit) {
    try {
        co_return co_await limit->readProxiedTraffic();
    } catch (...) {
        logCaught(u"heartbeat: proxied traffic"_s, LogLevel::info);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<qint64>> readDelay(CoreController *core, QString url, QString node) {
    try {
        const Delay delay = co_await core->getDelay(url, node);
        co_return delay.value;
    } catch (...) {
        logCaught(u"heartbeat: node delay"_s, LogLevel::info);
    }
    co_return std::nullopt;
}

// What a data probe that ran out of time reports.
Json probeTimeout(std::chrono::milliseconds limit) {
    Json t = Json::object();
    t["ok"] = false;
    t["bytes"] = -1;
    // The whole limit is reported as the time taken, 18000 with the default. The -1 bytes above
    // later keep connectionEvents from reading the Ignore count.
    t["ms"] = qint64(limit.count());
    t["verdict"] = "inconclusive";
    t["layer"] = "core";
    t["err_code"] = "timeout";
    return t;
}

// A missing key falls back to -1 too, so a site that was not reported counts as failed.
bool siteFailed(const Json &check, const char *key) { return pelko::json::wholeNumberOr(check, key, -1) == -1; }

// The increase of a cumulative counter; the counter itself after a restart.
qint64 increase(qint64 now, qint64 before) { return now >= before ? now - before : now; }

}  // namespace

HeartbeatSampler::HeartbeatSampler(const HeartbeatDeps &deps) : _deps(deps) {}

HeartbeatSampler::~HeartbeatSampler() = default;

// Returns a default sample when the sampler's lifetime ends on the way; such a sample must not be
// committed, as its totals are not real readings.
QCoro::Task<HeartbeatSample> HeartbeatSampler::sample() {
    const Lifetime::Token life = _lifetime.token();
    AppController &c = *_deps.controller;
    HeartbeatSample s;
    HeartbeatInputs &in = s.inputs;

    // While the window draws nothing the per-second figures rest: the
    // traffic since the last beat is read now.
    QCoro::Task<> refreshing = c.global().updateCycle().refreshWhenQuiet();
    co_await std::move(refreshing);
    // The sampler may be gone after a suspension. The token is local to the coroutine, so it can
    // still be asked before any member is touched.
    if (life.ended()) co_return HeartbeatSample{};

    // Copied before the slower reads, so the mode and TUN flag reported below belong together even
    // if the settings change meanwhile.
    const ClashConfig patch = c.ref().config.patchClashConfigProvider.value();
    const Traffic total = c.ref().app.totalTrafficProvider.value();
    s.totalUp = total.up.toInt();
    s.totalDown = total.down.toInt();
    // A negative mark means there is no baseline, and both deltas stay 0 instead of reporting the
    // whole counter. Otherwise a mark of 1000 and a total of 1500 give 500, and a total of 200 is
    // taken as a restart and gives 200.
    if (_lastUp >= 0 && _lastDown >= 0) {
        in.upDelta = increase(s.totalUp, _lastUp);
        in.downDelta = increase(s.totalDown, _lastDown);
    }

    auto reading = FutureExt::withTimeout<std::optional<Traffic>>(
        readProxied(_deps.sessionLimit), _deps.limits.engineRead, [] { return std::optional<Traffic>(); });
    std::optional<Traffic> proxied = co_await reading;
    if (life.ended()) co_return HeartbeatSample{};
    // A working copy: accepting the reading here leaves _usage as it was until commit.
    s.usage = _usage;
    if (proxied) {
        const QString day = Analytics::businessDayFor(Clock::instance().now());
        in.proxiedDelta = s.usage.accept(proxied->up.toInt(), proxied->down.toInt(), day);
        if (s.usage.reachedThreshold(day) && _deps.telemetry.trackVpnActiveDaily) {
            try {
                co_await _deps.telemetry.trackVpnActiveDaily();
            } catch (...) {
                logCaught(u"heartbeat: daily VPN event"_s, LogLevel::info);
            }
        }
    }
    if (in.upDelta > 0 || in.downDelta > 0) {
        // Detached, so the beat does not wait for the mark to be made. The proxied reading is
        // passed on even when it is empty.
        runDetached(_deps.sessionLimit->markNodeUsedIfProxyTraffic(proxied));
        if (_deps.telemetry.trackDailyActive) co_await _deps.telemetry.trackDailyActive();
    }
    if (life.ended()) co_return HeartbeatSample{};

    // Read once, after the traffic reads, and used for the delay, the app state, the checks and
    // the session below, so that one beat does not contradict itself.
    in.connected = c.isStart();
    in.node = currentNode();
    if (in.node && in.connected) {
        in.nodeRtt = co_await nodeDelay(*in.node);
        if (life.ended()) co_return HeartbeatSample{};
    }
    in.endpointId = _deps.gateway->lastEndpointId();
    in.appState = heartbeatAppState(c.ref().app.coreStatusProvider.value(), in.connected, windowOpen());

    std::vector<Json> beatEvents;
    if (!in.connected) {
        // Clearing the flag on a disconnected beat is what lets the next connection be checked
        // again; a hint about the old connection is withdrawn with it.
        _connCheckDone = false;
        if (c.global().dataStuckHint.value()) c.global().dataStuckHint.set(false);
    } else if (in.node && !_connCheckDone) {
        beatEvents = co_await connectionEvents(*in.node);
        if (life.ended()) co_return HeartbeatSample{};
    }

    s.samples = _samples;
    // The clock advances only when the proxied counter was read, which keeps it in step with the
    // usage tracker: both skip a beat whose reading failed.
    if (proxied) in.sample = s.samples.next(Clock::instance().now().toUTC());

    if (_deps.telemetry.pendingGatewayEvents) in.retentionEvents = co_await _deps.telemetry.pendingGatewayEvents();
    if (_deps.scheduler) {
        QCoro::Task<Result<std::vector<Json>>> reading = _deps.scheduler->pendingReceipts();
        const Result<std::vector<Json>> receipts = co_await std::move(reading);
        if (receipts) in.schedulerReceipts = receipts.value();
        else CommonPrint::instance().log(u"scheduler receipt storage unavailable"_s, LogLevel::warning);
    }
    if (life.ended()) co_return HeartbeatSample{};

    // Taken out of the queue only once staged (commit): a failure on the way
    // leaves them queued for the next beat.
    const QList<Json> queued = c.global().pendingTelemetry();
    // Commit needs this count to tell the events in this sample from those queued afterwards.
    s.queuedEvents = queued.size();
    in.events.assign(queued.begin(), queued.end());
    in.events.insert(in.events.end(), beatEvents.begin(), beatEvents.end());

    // Must come before the start time and elapsed time are read, so the snapshot describes the
    // session that is running. It is called on each connected beat, not just the first.
    if (in.connected) _deps.sessionLimit->beginConnectionSession();
    const auto startedAt = _deps.sessionLimit->startedAt();
    in.vpnSession =
        buildVpnSessionSnapshot(in.connected, _deps.sessionLimit->elapsed(), _deps.gateway->installId(),
                                startedAt ? std::optional<qint64>(startedAt->toMSecsSinceEpoch()) : std::nullopt);
    in.mode = pelko::enumName(patch.mode);
    in.tun = patch.tun.enable;
    in.networkType = _deps.networkType ? _deps.networkType() : u"unknown"_s;
    in.appCode = BuildInfo::appVersionCode();
    in.appVersion = _deps.appVersion ? _deps.appVersion() : std::nullopt;
    in.osVersion = _deps.osVersion;
    in.capabilities = SchedulerCapabilities::forPlatform();
    if (_deps.scheduler) in.schedulerContext = _deps.scheduler->contextFor(_deps.gateway->uid());
    if (_deps.owners.networkScope) in.networkScope = _deps.owners.networkScope();
    in.fallbackFields =
        _deps.owners.fallbackFields ? _deps.owners.fallbackFields() : Json(FallbackTelemetry::heartbeatFields());
    co_return s;
}

// Call once for a sample, after its payload is staged. If the mark is 1000 and a sample at 1500 is
// never committed, a following one at 1800 reports 800, not 300.
void HeartbeatSampler::commit(const HeartbeatSample &sample) {
    GlobalState &global = _deps.controller->global();
    // Draining empties the whole queue, so later arrivals have to be put back. With 3 events
    // sampled and 5 drained, indexes 3 and 4 are queued again; this relies on new events standing
    // behind older ones.
    QList<Json> drained = global.drainTelemetryEvents();
    // Events queued while the beat was sampled wait for the next one.
    for (qsizetype i = sample.queuedEvents; i < drained.size(); ++i) global.queueTelemetryEvent(drained[i]);
    _lastUp = sample.totalUp;
    _lastDown = sample.totalDown;
    _usage = sample.usage;
    _samples = sample.samples;
}

bool HeartbeatSampler::windowOpen() const {
    try {
        if (_deps.windowOpen) return _deps.windowOpen();
    } catch (...) {
        logCaught(u"heartbeat: window state"_s, LogLevel::info);
    }
    return true;
}

// Measures the node through the engine and also records the result for the proxies view. A
// timeout, a failed read and a delay of zero or less all give none, and none of them overwrites
// the recorded delay.
QCoro::Task<std::optional<qint64>> HeartbeatSampler::nodeDelay(HeartbeatNode node) {
    const Lifetime::Token life = _lifetime.token();
    AppController &c = *_deps.controller;
    // Kept as a copy so that the delay is recorded under the same URL it was measured with.
    const QString url = c.ref().config.appSettingProvider.value().testUrl;
    auto reading = FutureExt::withTimeout<std::optional<qint64>>(
        readDelay(&c.core(), url, node.node), _deps.limits.engineRead, [] { return std::optional<qint64>(); });
    const std::optional<qint64> delay = co_await reading;
    if (life.ended() || !delay || *delay <= 0) co_return std::nullopt;
    ProxiesControllerExt::setDelay(c, Delay{node.node, url, *delay, std::nullopt, std::nullopt});
    co_return delay;
}

// Runs the site check, then the data probe, and makes up to two events of them: the session probe
// first, then the check result. With the default limits the two waits can take 12 s + 18 s = 30 s.
// Events already made are returned even if a later step throws.
QCoro::Task<std::vector<Json>> HeartbeatSampler::connectionEvents(HeartbeatNode node) {
    const Lifetime::Token life = _lifetime.token();
    AppController &c = *_deps.controller;
    // Set before the first wait, so a failure or timeout is not retried on the next beat; only a
    // disconnected beat clears it.
    _connCheckDone = true;
    std::vector<Json> events;
    const std::chrono::milliseconds probeLimit = _deps.limits.dataProbe;
    try {
        // A timeout gives a null value, which is not an object, so the check event is skipped
        // below while the data probe still runs and is reported.
        auto checking = FutureExt::withTimeout<Json>(CC::runConnCheck(c, node.node, _deps.sites),
                                                     _deps.limits.connCheck, [] { return Json(); });
        const Json check = co_await checking;
        if (life.ended()) co_return events;
        auto probing = FutureExt::withTimeout<Json>(CC::runDataProbe(_deps.probe), probeLimit,
                                                    [probeLimit] { return probeTimeout(probeLimit); });
        const Json probe = co_await probing;
        if (life.ended()) co_return events;
        const bool ok = pelko::json::flagOr(probe, "ok", false);
        const qint64 bytes = pelko::json::wholeNumberOr(probe, "bytes", -1);
        CC::IgnoreCount ignores = 0;
        // The preferences are read only for a probe that failed with a known byte count. A success
        // or a timeout, with its -1 bytes, goes on with a count of 0.
        if (!ok && bytes >= 0) {
            QCoro::Task<CC::IgnoreCount> reading = CC::readIgnoreCount(
                *_deps.store, QString::fromLatin1(CC::kDataStuckIgnoresKey), _deps.limits.prefsRead);
            ignores = co_await std::move(reading);
            if (life.ended()) co_return events;
        }
        CC::maybeShowDataStuckHint(c, ok, bytes, ignores);
        const NodeTransport transport = _deps.sessionLimit->transportOfNode(node.node);
        SessionProbe p;
        p.bytes = bytes;
        p.errCode = pelko::json::textOr(probe, "err_code");
        p.layer = pelko::json::textOr(probe, "layer", u"none"_s);
        p.ms = pelko::json::wholeNumberOr(probe, "ms", -1);
        p.ok = ok;
        p.node = node.node;
        p.transport = nodeTransportName(transport);
        p.source = u"heartbeat"_s;
        events.push_back(
            buildSessionProbeEvent(p.bytes, p.errCode, p.layer, p.ms, p.ok, p.node, p.transport, p.source));
        if (check.is_object()) {
            Json scoped = check;
            scoped["measurement_scope"] = "node";
            // The check event leaves an unknown transport out, whereas the probe event above
            // carries its name in either case.
            if (transport != NodeTransport::unknown) scoped["tp"] = nodeTransportName(transport);
            events.push_back(scoped);
            // One site that answered is enough to make this false. When the check timed out this
            // line is not reached and the earlier value stays.
            enhancedHint.allSitesFailed =
                siteFailed(check, "yt") && siteFailed(check, "ig") && siteFailed(check, "fb") && siteFailed(check, "g");
        }
    } catch (...) {
        logCaught(u"heartbeat: connection check"_s, LogLevel::info);
    }
    co_return events;
}

// Finds the node in use from the group list: pick the main group, take its selection, then follow
// an automatic group to its choice. For a main group "Proxy" set to the URLTest group "Auto",
// whose current node is "A1", the result is group "Proxy", node "A1", isAuto true.
std::optional<HeartbeatNode> HeartbeatSampler::currentNode() const {
    try {
        const AppController &c = *_deps.controller;
        const auto groups = c.ref().app.groupsProvider.value();
        if (!groups || groups->isEmpty()) return std::nullopt;
        const Group *main = nullptr;
        for (const Group &g : *groups)
            if (g.type == GroupType::Selector && g.name != u"GLOBAL"_s) {
                main = &g;
                break;
            }
        // With no Selector besides GLOBAL, the first group stands in, whatever its type; the list
        // is known not to be empty here.
        if (!main) main = &groups->first();
        HeartbeatNode current;
        current.group = main->name;
        const auto selected = c.selectedMap();
        // The user's stored selection goes before the group's own current node, which serves only
        // when that selection is missing or empty.
        if (const auto it = selected.find(main->name); it != selected.end() && !it.value().isEmpty())
            current.node = it.value();
        else current.node = main->now.value_or(QString());
        // Only one level is followed. The break matters, because current.node has just changed and
        // a later group could match the new name.
        for (const Group &g : *groups)
            if (g.type == GroupType::URLTest && g.name == current.node) {
                current.node = g.now.value_or(QString());
                current.isAuto = true;
                break;
            }
        // Also reached when an automatic group has not chosen a node yet; the beat then reports no
        // node at all, not a group with an empty name.
        if (current.node.isEmpty()) return std::nullopt;
        return current;
    } catch (...) {
        logCaught(u"heartbeat: current node"_s, LogLevel::info);
    }
    return std::nullopt;
}
