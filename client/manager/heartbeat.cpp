/*
 * Gathers the state of the connection into one report per beat and delivers it over the gateway
 * session. A beat runs from heartbeatTick through sendHeartbeat to send, which either takes the
 * payload still held in _buffer or builds a new one from traffic totals, node delay, window state
 * and queued events. A new payload is staged in _buffer, then the counters it reports move on,
 * then it is written to the store, and after that deliverHeartbeat sends it; an accepted reply
 * clears both copies. Several coroutines hold a weak copy of _alive and test it after a
 * suspension, because the object may be gone by then.
 */
#include "manager/heartbeat.h"

#include "common/analytics/analytics.h"
#include "common/analytics/analytics_store.h"
#include "common/antiblock/fallback_controller.h"
#include "common/antiblock/gateway_client.h"
#include "common/antiblock/gateway_session.h"
#include "common/antiblock/signer.h"
#include "common/caught.h"
#include "common/clock.h"
#include "manager/flow_outcomes.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "common/enum_meta.h"
#include "common/future_ext.h"
#include "controller/app_controller.h"
#include "controller/proxies_controller_ext.h"
#include "core/core_controller.h"
#include "manager/session_limit.h"
#include "providers/state_container.h"
#include "state/global_state.h"

#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using std::chrono::milliseconds;
namespace CC = ConnectionCheckControllerExt;

namespace {

// The gap between the end of one timed beat and the start of the next, because a timed beat arms
// its successor when it has finished. A beat that takes 10 s makes the period 55 s.
constexpr milliseconds kInterval{45'000};

void log(const QString &text, LogLevel level = LogLevel::info) { CommonPrint::instance().log(text, level); }

// The engine's cumulative proxied traffic; none when the engine does not
// answer. A failing read only leaves the proxied fields out.
QCoro::Task<std::optional<Traffic>> readProxied(SessionLimit *limit) {
    try {
        co_return co_await limit->readProxiedTraffic();
    } catch (...) {
        // Swallowed here because send awaits this read outside any try of its own; an exception
        // passing through would end the whole beat before a payload exists.
        logCaught(u"heartbeat: proxied traffic"_s, LogLevel::info);
    }
    co_return std::nullopt;
}

// The strings are taken by value so that the coroutine frame owns them: references to the caller's
// strings could dangle if the caller stops waiting while this is still suspended.
QCoro::Task<std::optional<qint64>> readDelay(CoreController *core, QString url, QString node) {
    try {
        const Delay delay = co_await core->getDelay(url, node);
        co_return delay.value;
    } catch (...) {
        logCaught(u"heartbeat: node delay"_s, LogLevel::info);
    }
    co_return std::nullopt;
}

// Stands in for the probe's result when the time limit in connectionEvents passes. The 18000 ms
// here repeats that limit, so change both together; bytes is -1, the same value connectionEvents
// uses for a missing byte count.
Json probeTimeout() {
    Json t = Json::object();
    t["ok"] = false;
    t["bytes"] = -1;
    t["ms"] = 18000;
    t["verdict"] = "inconclusive";
    t["layer"] = "core";
    t["err_code"] = "timeout";
    return t;
}

// A missing key and a value of another type both give the fallback, so a malformed map does not
// throw here. A fractional number is cut, 12.7 to 12.
qint64 intOr(const Json &map, const char *key, qint64 fallback) {
    const auto it = map.find(key);
    return it != map.end() && it->is_number() ? it->get<qint64>() : fallback;
}

// The type test comes before get because get<std::string> throws on a number or a null.
QString textOr(const Json &map, const char *key, const QString &fallback) {
    const auto it = map.find(key);
    return it != map.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : fallback;
}

// Missing, not a number and -1 all count as failed. An entry of 0 or 230 therefore passes, while a
// text or an absent key fails.
bool siteFailed(const Json &check, const char *key) {
    const auto it = check.find(key);
    return it == check.end() || !it->is_number() || it->get<qint64>() == -1;
}

}  // namespace

// The _buffer initialiser reads _deps, not the parameter that was moved from. That works because
// _deps is declared before _buffer in the class, and members are initialised in declaration order.
Heartbeat::Heartbeat(Deps deps)
    : _deps(std::move(deps)),
      _buffer(_deps.requestIds ? _deps.requestIds : std::function<QString()>([] { return GatewaySigner::newNonce(); }),
              [] { return Clock::instance().now(); }) {
    // A hook supplied by the caller is kept; just an empty one is filled in.
    if (!_deps.owners.fallbackFields)
        _deps.owners.fallbackFields = [] { return Json(FallbackTelemetry::heartbeatFields()); };
}

// Defined here because the header only forward-declares ClockTimer, and destroying the unique_ptr
// that holds it needs the complete type. Destruction also expires _alive, which ends detached
// coroutines at their next check.
Heartbeat::~Heartbeat() = default;

// The hooks capture a raw pointer, so the Analytics object must outlive the returned Telemetry and
// any Heartbeat that holds it.
Heartbeat::Telemetry Heartbeat::telemetryOf(Analytics &analytics) {
    Analytics *a = &analytics;
    Telemetry t;
    t.trackDailyActive = [a] { return a->trackDailyActive(); };
    t.trackVpnActiveDaily = [a] { return a->trackVpnActiveDaily(); };
    t.pendingGatewayEvents = [a] { return a->pendingGatewayEvents(); };
    t.acknowledgeGateway = [a](Json acks) { return a->acknowledgeGateway(std::move(acks)); };
    return t;
}

// Overwrites two hooks and leaves the other members of deps as they are. The hooks keep a raw
// pointer, so analytics must outlive whatever ends up holding them.
void Heartbeat::bindTrafficMark(SessionLimit::Deps &deps, Analytics &analytics) {
    Analytics *a = &analytics;
    deps.trafficMarkedToday = [a] { return a->trafficMarkedToday(); };
    deps.trackTrafficDaily = [a] { return a->trackWindowsTrafficDailyDirect(); };
}

// Drops an armed timer first, so repeated calls leave one timer rather than several. Timed beats
// form a chain of tick, hint check and this method again, which keeps a slow tick from overlapping
// the next timed one. An immediate tick runs beside the new timer; if its send is still going when
// the timer fires, _inFlight turns the second send away.
void Heartbeat::heartbeatTask(bool immediate) {
    _timer.reset();
    if (immediate) runDetached(heartbeatTick());
    std::weak_ptr<int> alive = _alive;
    _timer = Clock::instance().createTimer([this, alive] {
        if (alive.expired()) return;
        // The object and the token go in as parameters, not as captures. A coroutine lambda's
        // captures live in the closure, here a temporary that dies at the end of the statement,
        // while its parameters are kept in the coroutine frame.
        runDetached([](Heartbeat *self, std::weak_ptr<int> alive) -> QCoro::Task<> {
            co_await self->heartbeatTick();
            // The tick may have outlived the object; self must not be touched, nor the timer
            // armed, before this test.
            if (alive.expired()) co_return;
            CC::checkEnhancedHint(*self->_deps.controller, self->enhancedHint, self->_deps.readInt);
            self->heartbeatTask(false);
        }(this, alive));
    });
    _timer->start(kInterval, false);
}

// The flush follows the report whatever became of it: sendHeartbeat gives no result and keeps its
// failures to itself, so an inactive session or a failed send still lets the client reports go
// out.
QCoro::Task<> Heartbeat::heartbeatTick() {
    std::weak_ptr<int> alive = _alive;
    co_await sendHeartbeat();
    if (alive.expired() || !_deps.flushClientReports) co_return;
    try {
        co_await _deps.flushClientReports();
    } catch (const std::exception &e) {
        log(u"client report flush failed: "_s + QString::fromStdString(e.what()), LogLevel::warning);
    } catch (...) {
        log(u"client report flush failed: unknown error"_s, LogLevel::warning);
    }
}

// Admits one send at a time, since two overlapping ones would start from the same counters and
// both try to stage a payload. The test and the set have no suspension between them, so no other
// beat on this thread can slip in. A second caller returns at once and does not wait for the
// first.
QCoro::Task<> Heartbeat::sendHeartbeat() {
    if (_inFlight || !_deps.gateway->session().active()) co_return;
    _inFlight = true;
    std::weak_ptr<int> alive = _alive;
    // Null means success; both catch arms assign a text.
    QString failure;
    try {
        co_await send();
    } catch (const std::exception &e) {
        failure = QString::fromStdString(e.what());
    } catch (...) {
        failure = u"unknown error"_s;
    }
    // Tested before _inFlight is written, because that member is gone if the object was destroyed
    // while send was suspended.
    if (alive.expired()) co_return;
    _inFlight = false;
    if (!failure.isNull()) log(u"heartbeat report failed: "_s + failure, LogLevel::warning);
}

// Must run before send looks at the buffer, or a payload left by an earlier run would be missed
// and its stored copy overwritten by a new one. The flag is set before the read, so the store is
// asked once per object even if the read throws. A stored text that the buffer does not take is
// removed.
QCoro::Task<> Heartbeat::restorePending() {
    if (_restored) co_return;
    _restored = true;
    const std::optional<QString> stored = co_await _deps.store->readString(QString::fromLatin1(kPendingKey));
    if (stored && !_buffer.restoreEncoded(*stored))
        (void)co_await _deps.store->remove(QString::fromLatin1(kPendingKey));
}

// False covers both a buffer that cannot encode its payload and a store that did not write. send
// treats either as a failure and does not go on to the gateway, so what it sends has first been
// stored for a later run.
QCoro::Task<bool> Heartbeat::persistPending() {
    const Result<QString> encoded = _buffer.encodePending();
    if (!encoded.ok()) co_return false;
    co_return co_await _deps.store->writeString(QString::fromLatin1(kPendingKey), encoded.value());
}

QCoro::Task<> Heartbeat::send() {
    std::weak_ptr<int> alive = _alive;
    AppController &c = *_deps.controller;
    co_await restorePending();
    // An expired payload is dropped and the same beat goes on to build a new one. The result of
    // the removal can be ignored, because the new payload is written under the same key.
    if (_buffer.payload() && _buffer.isExpired()) {
        (void)co_await _deps.store->remove(QString::fromLatin1(kPendingKey));
        _buffer.acknowledge(_buffer.pendingRequestId());
    }
    // Written to the store again before the resend, since the earlier write may be the very step
    // that failed.
    if (const auto pendingPayload = _buffer.payload()) {
        // An older payload first, unchanged: nothing new is built meanwhile.
        if (!co_await persistPending()) throw std::runtime_error("heartbeat pending payload was not persisted");
        (void)co_await deliverHeartbeat(*pendingPayload);
        // The counters stay put on this path, so no traffic is lost to the resend. With _lastUp at
        // 500 and a total of 900 now, a new payload built at 1200 reports 700.
        co_return;
    }

    const ClashConfig patch = c.ref().config.patchClashConfigProvider.value();
    const Traffic total = c.ref().app.totalTrafficProvider.value();
    const qint64 up = total.up.toInt();
    const qint64 down = total.down.toInt();
    // Without a previous total (-1) the deltas stay 0. A total below the previous one is read as a
    // counter that began again from zero, so all of it is new: 900 then 1000 gives 100, 900 then
    // 120 gives 120.
    qint64 upDelta = 0, downDelta = 0;
    if (_lastUp >= 0 && _lastDown >= 0) {
        upDelta = up >= _lastUp ? up - _lastUp : up;
        downDelta = down >= _lastDown ? down - _lastDown : down;
    }

    // The counters below move only once the payload that reports them is
    // staged: a failure before that must leave them for the next beat.
    std::optional<Traffic> proxied = co_await FutureExt::withTimeout<std::optional<Traffic>>(
        readProxied(_deps.sessionLimit), milliseconds(6'000), [] { return std::optional<Traffic>(); });
    if (alive.expired()) co_return;
    // accept updates the tracker, so it works on a copy that replaces _usage after staging.
    ProxyUsageTracker usage = _usage;
    std::optional<std::pair<qint64, qint64>> proxiedDelta;  // up, down
    if (proxied) {
        const QString day = Analytics::businessDayFor(Clock::instance().now());
        proxiedDelta = usage.accept(proxied->up.toInt(), proxied->down.toInt(), day);
        if (usage.reachedThreshold(day) && _deps.telemetry.trackVpnActiveDaily) {
            try {
                co_await _deps.telemetry.trackVpnActiveDaily();
            } catch (...) {
                // The beat goes on without this event, as the hook is a side task of the report.
                logCaught(u"heartbeat: daily VPN event"_s, LogLevel::info);
            }
        }
    }
    // The overall totals decide here, not the proxied ones, so the first beat, whose deltas are 0,
    // does neither step. The mark is detached and the beat does not wait for it; the daily event
    // is awaited, and a throw from it ends the beat before anything is staged.
    if (upDelta > 0 || downDelta > 0) {
        runDetached(_deps.sessionLimit->markNodeUsedIfProxyTraffic(proxied));
        if (_deps.telemetry.trackDailyActive) co_await _deps.telemetry.trackDailyActive();
    }
    if (alive.expired()) co_return;

    const bool connected = c.isStart();
    const std::optional<CurrentNode> node = currentNodeForHeartbeat();
    std::optional<qint64> nodeRtt;
    if (node && connected) {
        const QString url = c.ref().config.appSettingProvider.value().testUrl;
        const std::optional<qint64> delay = co_await FutureExt::withTimeout<std::optional<qint64>>(
            readDelay(&c.core(), url, node->node), milliseconds(6'000), [] { return std::optional<qint64>(); });
        if (alive.expired()) co_return;
        // Zero or less counts as no measurement: the delay is not handed to setDelay and node_rtt
        // stays out of the payload.
        if (delay && *delay > 0) {
            ProxiesControllerExt::setDelay(c, Delay{node->node, url, *delay, std::nullopt, std::nullopt});
            nodeRtt = *delay;
        }
    }

    const std::optional<qint64> endpointId = _deps.gateway->lastEndpointId();
    const CoreStatus status = c.ref().app.coreStatusProvider.value();
    // Starts as open, so both a missing hook and one that throws report an open window.
    bool windowOpen = true;
    try {
        if (_deps.windowOpen) windowOpen = _deps.windowOpen();
    } catch (...) {
        logCaught(u"heartbeat: window state"_s, LogLevel::info);
    }
    QString appState;
    // Connecting wins over the other states, even when isStart already holds. After that a hidden
    // window gives "background" while connected and "tray_idle" while not.
    if (status == CoreStatus::connecting) appState = u"connecting"_s;
    else if (connected) appState = windowOpen ? u"active"_s : u"background"_s;
    else appState = windowOpen ? u"open_idle"_s : u"tray_idle"_s;

    std::vector<Json> beatEvents;
    // A disconnected beat clears the flag, which gives the next connected period its own check,
    // and withdraws the hint. A connected beat without a node leaves the flag alone, so the check
    // waits for a beat that has one.
    if (!connected) {
        _connCheckDone = false;
        if (c.global().dataStuckHint.value()) c.global().dataStuckHint.set(false);
    } else if (node && !_connCheckDone) {
        // The slowest part of a beat. Its limits of 12 s and 18 s come on top of the two 6 s
        // limits above, so these four waits can take 42 s before the payload is built.
        beatEvents = co_await connectionEvents(*node);
        if (alive.expired()) co_return;
    }

    // The file is read once per object, even when it turns out to be absent. A token found stays
    // in memory and goes into each new payload until a heartbeat is accepted.
    if (!_dlTokenRead) {
        _dlToken = readDlToken(tokenPath());
        _dlTokenRead = true;
    }

    TrafficSampleClock samples = _samples;
    std::optional<TrafficSampleMeta> sample;
    // The clock is advanced on a copy and not at all without a proxied reading, so a failed read
    // does not use up a sample.
    if (proxied) sample = samples.next(Clock::instance().now().toUTC());

    std::vector<Json> retention;
    if (_deps.telemetry.pendingGatewayEvents) retention = co_await _deps.telemetry.pendingGatewayEvents();
    std::vector<Json> receipts;
    if (_deps.owners.pendingReceipts) {
        try {
            receipts = co_await _deps.owners.pendingReceipts();
        } catch (...) {
            log(u"scheduler receipt storage unavailable"_s, LogLevel::warning);
            // The report still goes out, just without receipts; unlike this hook,
            // pendingGatewayEvents above is not guarded and a throw from it ends the beat.
            receipts.clear();
        }
    }
    if (alive.expired()) co_return;

    // Taken out of the queue only once staged (below): a failure on the way
    // leaves them queued for the next beat.
    const QList<Json> queued = c.global().pendingTelemetry();
    Json events = Json::array();
    for (const Json &e : queued) events.push_back(e);
    for (const Json &e : beatEvents) events.push_back(e);

    // Comes before elapsed and startedAt are read, so the snapshot below sees whatever session
    // this call begins.
    if (connected) _deps.sessionLimit->beginConnectionSession();

    Json payload = Json::object();
    payload["connected"] = connected;
    payload["app_state"] = appState;
    const QString installId = _deps.gateway->installId();
    const auto startedAt = _deps.sessionLimit->startedAt();
    if (const auto session =
            buildVpnSessionSnapshot(connected, _deps.sessionLimit->elapsed(), installId,
                                    startedAt ? std::optional<qint64>(startedAt->toMSecsSinceEpoch()) : std::nullopt))
        payload["vpn_session"] = *session;
    if (_dlToken && !_dlToken->isEmpty()) payload["dl_token"] = *_dlToken;
    if (!events.empty()) payload["events"] = events;
    payload["mode"] = pelko::enumName(patch.mode);
    payload["tun"] = patch.tun.enable;
    // Without a node, cur_group and cur_node are sent as null, while cur_is_auto is left out
    // altogether.
    payload["cur_group"] = node ? Json(node->group) : Json();
    payload["cur_node"] = node ? Json(node->node) : Json();
    if (node) payload["cur_is_auto"] = node->isAuto;
    if (nodeRtt) payload["node_rtt"] = *nodeRtt;
    payload["up_delta"] = upDelta;
    payload["down_delta"] = downDelta;
    // Proxied deltas need a window length. The next block tests the same sample, so a payload with
    // proxy_up_delta also carries traffic_sample_id and traffic_window_ms.
    if (proxiedDelta && sample && sample->windowMs) {
        payload["proxy_up_delta"] = proxiedDelta->first;
        payload["proxy_down_delta"] = proxiedDelta->second;
    }
    if (sample && sample->windowMs) {
        payload["traffic_sample_id"] = sample->sampleId;
        payload["traffic_window_ms"] = *sample->windowMs;
    }
    if (!retention.empty()) payload["retention_events"] = retention;
    if (!receipts.empty()) payload["scheduler_receipts"] = receipts;
    payload["platform"] = "windows";
    payload["network_type"] = _deps.networkType ? _deps.networkType() : u"unknown"_s;
    payload["app_code"] = 2001;
    if (const auto version = _deps.appVersion ? _deps.appVersion() : std::nullopt) payload["app_ver"] = *version;
    payload["os_ver"] = _deps.osVersion;
    if (endpointId) {
        payload["endpoint_id"] = *endpointId;
        payload["endpoint_ok"] = true;
        // Measured by deliverHeartbeat, so this is the round trip of the previous delivery; 0, the
        // value before the first one, leaves the field out.
        if (_endpointRtt > 0) payload["endpoint_rtt"] = _endpointRtt;
    }
    Json capabilities = Json::array();
    for (const QString &cap : SchedulerCapabilities::forPlatform()) capabilities.push_back(cap);
    capabilities.push_back("session-policy-v1");
    capabilities.push_back("node-force-v1");
    payload["capabilities"] = capabilities;
    payload["scheduler_context"] =
        _deps.owners.schedulerContext ? _deps.owners.schedulerContext(_deps.gateway->uid()) : QString();
    if (_deps.owners.networkScope)
        if (const Json scope = _deps.owners.networkScope(); scope.is_object()) payload["network_scope"] = scope;
    // Merged into the top level after the other fields, so a fallback field that shares a name
    // with one set above replaces it.
    if (_deps.owners.fallbackFields)
        if (const Json fields = _deps.owners.fallbackFields(); fields.is_object())
            for (const auto &[key, value] : fields.items()) payload[key] = value;

    // The staged value, not the local payload, is what goes out below: deliverHeartbeat compares
    // its request id with the one the buffer holds.
    const Result<Json> staged = _buffer.stage(payload);
    if (!staged.ok()) throw std::runtime_error(staged.error().toStdString());
    // Staged: what it reports is now the pending payload's, so the counters
    // move on and the queued events leave the queue.
    QList<Json> drained = c.global().drainTelemetryEvents();
    // The drain also takes events that arrived after the snapshot, and these are put back. With 3
    // in the snapshot and 5 drained, indexes 3 and 4 are queued again. This relies on new events
    // being appended at the end.
    for (qsizetype i = queued.size(); i < drained.size(); ++i) c.global().queueTelemetryEvent(drained[i]);
    // These are the totals read at the start of the beat, not fresh ones, so bytes that flowed
    // during the beat fall into the next delta.
    _lastUp = up;
    _lastDown = down;
    _usage = usage;
    _samples = samples;

    // After a failed write the payload is still staged in memory, so the next beat takes the
    // resend path and tries the write again.
    if (!co_await persistPending()) throw std::runtime_error("heartbeat pending payload was not persisted");
    if (alive.expired()) co_return;
    (void)co_await deliverHeartbeat(staged.value());
}

QCoro::Task<std::vector<Json>> Heartbeat::connectionEvents(CurrentNode node) {
    std::weak_ptr<int> alive = _alive;
    AppController &c = *_deps.controller;
    // Set before the first wait, so a check that times out or throws is not repeated until a
    // disconnected beat clears the flag.
    _connCheckDone = true;
    std::vector<Json> events;
    try {
        const Json check = co_await FutureExt::withTimeout<Json>(CC::runConnCheck(c, node.node, _deps.sites),
                                                                 milliseconds(12'000), [] { return Json(); });
        if (alive.expired()) co_return events;
        const Json probe = co_await FutureExt::withTimeout<Json>(CC::runDataProbe(_deps.probe), milliseconds(18'000),
                                                                 [] { return probeTimeout(); });
        if (alive.expired()) co_return events;
        const bool ok = probe.value("ok", false);
        const qint64 bytes = intOr(probe, "bytes", -1);
        CC::maybeShowDataStuckHint(c, ok, bytes, _deps.readInt);
        const NodeTransport transport = _deps.sessionLimit->transportOfNode(node.node);
        SessionProbe p;
        p.bytes = bytes;
        p.errCode = textOr(probe, "err_code", QString());
        p.layer = textOr(probe, "layer", u"none"_s);
        p.ms = intOr(probe, "ms", -1);
        p.ok = ok;
        p.node = node.node;
        p.transport = nodeTransportName(transport);
        p.source = u"heartbeat"_s;
        events.push_back(
            buildSessionProbeEvent(p.bytes, p.errCode, p.layer, p.ms, p.ok, p.node, p.transport, p.source));
        // A check that timed out is null, not an object: no check event is added and
        // allSitesFailed keeps its earlier value, but the probe event above is still reported.
        if (check.is_object()) {
            Json scoped = check;
            scoped["measurement_scope"] = "node";
            if (transport != NodeTransport::unknown) scoped["tp"] = nodeTransportName(transport);
            events.push_back(scoped);
            // One site that answered is enough to make this false. A missing key counts as failed,
            // so keep these four in step with the keys runConnCheck writes.
            enhancedHint.allSitesFailed =
                siteFailed(check, "yt") && siteFailed(check, "ig") && siteFailed(check, "fb") && siteFailed(check, "g");
        }
    } catch (...) {
        // Events collected before the throw are still returned, for instance the probe event when
        // a later step fails.
        logCaught(u"heartbeat: connection check"_s, LogLevel::info);
    }
    co_return events;
}

// Has three ends. It throws when the request itself failed or the stored copy could not be
// removed, returns false when the server refused the payload or the object is gone, and returns
// true once the reply has been handled. After a failed or refused request the payload stays
// pending for a later beat.
QCoro::Task<bool> Heartbeat::deliverHeartbeat(Json payload) {
    std::weak_ptr<int> alive = _alive;
    const milliseconds started = Clock::instance().monotonic();
    const GwOutcome<GwResult> outcome = co_await _deps.gateway->heartbeat(payload);
    if (alive.expired()) co_return false;
    // Taken before the outcome is examined, so a failed request sets it too, to the time it took
    // to fail.
    _endpointRtt = (Clock::instance().monotonic() - started).count();
    if (!outcome.ok()) throw std::runtime_error(outcome.error().toString().toStdString());
    const GwResult &reply = outcome.value();
    const QString requestId = HeartbeatDeliveryBuffer::requestIdOf(payload).left(8);
    if (reply.code != 0) {
        log(u"heartbeat rejected (code="_s + QString::number(reply.code) + u", request="_s + requestId + u")"_s,
            LogLevel::warning);
        co_return false;
    }
    // A reply without data becomes null, and the policy hooks below are called with it all the
    // same; the acknowledgements need an object.
    const Json data = reply.data.value_or(Json());
    if (_deps.owners.acceptReply) _deps.owners.acceptReply(data);
    _deps.sessionLimit->ingestSessionPolicy(data);
    if (_deps.owners.ingestNodeForce) _deps.owners.ingestNodeForce(data);
    if (data.is_object()) {
        if (const auto sent = payload.find("scheduler_receipts");
            sent != payload.end() && sent->is_array() && _deps.owners.acknowledgeReceipts) {
            // The ids come from the payload that was sent, not from the receipts stored now, so
            // one added during the request is not passed on as sent.
            QStringList ids;
            for (const Json &r : *sent)
                if (r.is_object() && r.contains("event_id") && r["event_id"].is_string())
                    ids << QString::fromStdString(r["event_id"].get<std::string>());
            co_await _deps.owners.acknowledgeReceipts(ids, data.value("scheduler_receipt_acks", Json()));
        }
        if (const auto acks = data.find("retention_event_acks");
            acks != data.end() && acks->is_array() && _deps.telemetry.acknowledgeGateway)
            co_await _deps.telemetry.acknowledgeGateway(*acks);
    }
    if (alive.expired()) co_return false;
    // An accepted heartbeat uses up the token, in memory and on disk. If a payload from an earlier
    // run is resent first, _dlToken has not been read yet, so the file stays for the next new
    // payload.
    if (_dlToken) {
        _dlToken.reset();
        const QString path = tokenPath();
        QFile::remove(path);  // errors ignored: whoever wrote it may own it
    }
    // The caller may pass a payload other than the pending one, which then stays untouched. The
    // store is cleared before the buffer: if the removal fails, the payload is still pending and
    // the next beat can retry.
    if (HeartbeatDeliveryBuffer::requestIdOf(payload) == _buffer.pendingRequestId()) {
        if (!co_await _deps.store->remove(QString::fromLatin1(kPendingKey)))
            throw std::runtime_error("heartbeat pending payload was not removed");
        _buffer.acknowledge(HeartbeatDeliveryBuffer::requestIdOf(payload));
    }
    const auto count = [&payload](const char *key) -> qint64 {
        const auto it = payload.find(key);
        return it != payload.end() && it->is_number() ? it->get<qint64>() : 0;
    };
    const auto events = payload.find("events");
    const qint64 eventCount = events != payload.end() && events->is_array() ? qint64(events->size()) : 0;
    log(u"heartbeat reported (connected="_s + (payload.value("connected", false) ? u"true"_s : u"false"_s) +
        u", up+"_s + QString::number(count("up_delta")) + u" down+"_s + QString::number(count("down_delta")) +
        u", events="_s + QString::number(eventCount) + u", request="_s + requestId + u")"_s);
    co_return true;
}

// Takes the first Selector group other than GLOBAL, or simply the first group if there is none.
// The user's choice there wins over the engine's. If that choice names a URLTest group, its
// present pick is reported instead: "Auto" chosen in group "Main" while "Auto" is on "n1" gives
// group "Main", node "n1", isAuto true. One such level is followed.
std::optional<Heartbeat::CurrentNode> Heartbeat::currentNodeForHeartbeat() const {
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
        if (!main) main = &groups->first();
        CurrentNode current;
        current.group = main->name;
        const auto selected = c.selectedMap();
        if (const auto it = selected.find(main->name); it != selected.end() && !it.value().isEmpty())
            current.node = it.value();
        else current.node = main->now.value_or(QString());
        for (const Group &g : *groups)
            if (g.type == GroupType::URLTest && g.name == current.node) {
                current.node = g.now.value_or(QString());
                current.isAuto = true;
                break;
            }
        // Reached with an empty name when nothing is selected or the URLTest group has no pick
        // yet; the payload then carries null for the node.
        if (current.node.isEmpty()) return std::nullopt;
        return current;
    } catch (...) {
        logCaught(u"heartbeat: current node"_s, LogLevel::info);
    }
    return std::nullopt;
}

QString Heartbeat::tokenPath() const { return _deps.dlTokenPath.value_or(dlTokenPath()); }

QString Heartbeat::dlTokenPath() {
#ifdef Q_OS_WIN
    const QString programData = qEnvironmentVariable("PROGRAMDATA", u"C:\\ProgramData"_s);
    return programData + u"\\PelkoVPN\\dl_token"_s;
#else
    // Written by the installer as root; a token anyone could plant is no token.
    return u"/var/lib/PelkoVPN/dl_token"_s;
#endif
}

// An absent file, a refused one and a malformed text all give none, so the caller cannot tell them
// apart. Surrounding white space is trimmed first: "abc123" with a newline passes, "abc12" is one
// character short.
std::optional<QString> Heartbeat::readDlToken(const QString &path) {
    try {
#ifndef Q_OS_WIN
        struct stat st {};
        // lstat describes a link itself rather than its target, so a symbolic link fails the
        // regular-file test even when it points at a file owned by root.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
        if (!S_ISREG(st.st_mode) || st.st_uid != 0 || (st.st_mode & S_IWOTH) != 0) {
            log(u"download token ignored: not a root-owned file closed to others"_s, LogLevel::warning);
            return std::nullopt;
        }
#endif
        QFile file(path);
        if (!file.exists() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
        const QString text = QString::fromUtf8(file.read(4096)).trimmed();
        static const QRegularExpression form(u"^[A-Za-z0-9]{6,32}$"_s);
        if (!form.match(text).hasMatch()) return std::nullopt;
        return text;
    } catch (...) {
        logCaught(u"download token"_s, LogLevel::info);
    }
    return std::nullopt;
}
