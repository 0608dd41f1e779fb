/*
 * Tests the node in use at intervals while the session is connected, and asks for a new checks
 * round when it fails. Each timer tick runs as a detached coroutine: first the delay test, then,
 * only if that answers, the data probe. It repairs nothing itself; a failure ends in
 * scheduleChecks. As the flow may go away during either wait, the lifetime token is checked after
 * each one.
 */
#include "manager/connect_flow/health_check.h"

#include "common/caught.h"
#include "common/clock.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "manager/connect_flow/flow_measures.h"
#include "manager/connect_flow/flow_node_reads.h"
#include "manager/connect_flow/flow_roles.h"
#include "manager/connect_flow/flow_session.h"
#include "manager/connect_flow/connect_flow_model.h"

#include <exception>

using namespace Qt::StringLiterals;

HealthCheck::HealthCheck(FlowSession &session, Roles roles) : _session(session), _roles(roles) {}

HealthCheck::~HealthCheck() = default;

void HealthCheck::start() {
    // The callback holds its own token, so a tick that fires after the session's end does not
    // touch this.
    const Lifetime::Token alive = _session.lifetime.token();
    _timer = Clock::instance().createTimer([this, alive] {
        if (!alive.ended()) runDetached(tick());
    });
    _timer->start(_session.timing.healthInterval, true);
}

void HealthCheck::stop() { _timer.reset(); }

bool HealthCheck::active() const { return _timer && _timer->isActive(); }

QCoro::Task<> HealthCheck::tick() {
    const Lifetime::Token alive = _session.lifetime.token();
    const auto log = [](const QString &line) { CommonPrint::instance().log(line); };
    FlowEngine &engine = _roles.engine;
    if (engine.exiting()) co_return;
    if (!engine.isStarted()) {
        // An engine that no longer runs ends the ticking; start() is needed to resume it. The
        // other early returns skip just this tick.
        stop();
        co_return;
    }
    // A round that is checking already tests the node, so the tick leaves it alone.
    if (engine.coreStatus() != CoreStatus::connected || _session.flow.state().phase == ConnectFlowPhase::checking)
        co_return;
    const auto node = currentFlowNode(_roles.nodes);
    if (!node) co_return;
    try {
        _roles.smart.recheckNode(*node, u"health"_s);
        auto measuring = limitedDelay(engine, *node, _session.timing.delayLimit);
        const LimitedDelay answer = co_await std::move(measuring);
        // The token is asked first, because nothing reached through this may be used once it has
        // ended.
        if (alive.ended() || !engine.isStarted()) co_return;
        // No answer within the limit, an answer without a value and a value below 1 all count as
        // unreachable: 0 fails, 1 passes.
        if (!answer.delay || answer.delay->value.value_or(0) < 1) {
            log(u"[health-check] node \""_s + *node + u"\" 204 unreachable, re-checking"_s);
            _roles.rounds.scheduleChecks();
            co_return;
        }
        // With TUN on the probe connects directly; otherwise it has to go through the mixed port.
        auto probing = limitedDataProbe(_roles.system, engine, engine.tunEnabled() ? ProbeVia::direct : ProbeVia::mixed,
                                        _session.timing.probeLimit);
        const DataProbeResult probe = co_await std::move(probing);
        if (alive.ended() || !engine.isStarted()) co_return;
        if (probe.ok) {
            queueSessionProbe(_roles.reports, _roles.nodes, *node, probe.bytes, probe.ms, true, u"health"_s);
            if (_roles.screen.dataStuck()) _roles.screen.setDataStuck(false);
            _roles.smart.exploreOne(flowCandidateNames(_roles.nodes, true));
            co_return;
        }
        // A negative count means the probe reached no verdict, so it is filed as inconclusive,
        // with that word as the code if the probe gave none. A count of 0 or more without ok is
        // filed as frozen data. Both lead to a new round.
        if (probe.bytes < 0) {
            queueSessionProbe(_roles.reports, _roles.nodes, *node, -1, probe.ms, false, u"health"_s, probe.layer,
                              probe.errCode.isEmpty() ? u"inconclusive"_s : probe.errCode);
            log(u"[health-check] node \""_s + *node + u"\" data probe timed out, re-checking (treat as unusable)"_s);
        } else {
            queueSessionProbe(_roles.reports, _roles.nodes, *node, probe.bytes, probe.ms, false, u"health"_s,
                              probe.layer, probe.errCode);
            log(u"[health-check] node \""_s + *node + u"\" data frozen (<16KB), re-checking"_s);
        }
        _roles.rounds.scheduleChecks();
    } catch (const std::exception &e) {
        // An error ends this tick alone: the timer is left as it is, and nothing escapes from the
        // detached task.
        if (!alive.ended()) log(u"[health-check] tick error (ignored): "_s + QString::fromUtf8(e.what()));
    } catch (...) {
        reportCaught(u"[health-check] tick error (ignored)"_s);
    }
}
