/*
 * Puts a time limit on the engine's delay test and on the data probe, and turns a data measurement
 * into a telemetry event. Both waits go through FutureExt::withTimeout, whose callback supplies
 * the answer when the limit comes first.
 */
#include "manager/connect_flow/flow_measures.h"

#include "common/future_ext.h"
#include "manager/connect_flow/flow_node_reads.h"
#include "manager/connect_flow/flow_roles.h"
#include "manager/connect_flow/flow_outcomes.h"

#include <memory>

namespace {

// Gives the measurement the same type as the timeout's empty answer; exceptions pass through
// unchanged.
QCoro::Task<std::optional<Delay>> delayAsOptional(QCoro::Task<Delay> task) { co_return co_await std::move(task); }

}  // namespace

QCoro::Task<LimitedDelay> limitedDelay(FlowEngine &engine, QString node, std::chrono::milliseconds limit) {
    // Shared with the callback, so the flag stays valid wherever the callback is kept. It is read
    // only after the await.
    auto timedOut = std::make_shared<bool>(false);
    QCoro::Task<std::optional<Delay>> measuring = delayAsOptional(engine.getDelay(engine.testUrl(), std::move(node)));
    QCoro::Task<std::optional<Delay>> bounded =
        FutureExt::withTimeout<std::optional<Delay>>(std::move(measuring), limit, [timedOut] {
            *timedOut = true;
            return std::optional<Delay>();
        });
    std::optional<Delay> delay = co_await std::move(bounded);
    co_return LimitedDelay{std::move(delay), *timedOut};
}

QCoro::Task<DataProbeResult> limitedDataProbe(FlowSystem &system, const FlowEngine &engine, ProbeVia via,
                                              std::chrono::milliseconds limit) {
    // The limit is handed to the probe itself and also bounds the wait here, so the caller is not
    // left waiting if the probe overruns.
    QCoro::Task<DataProbeResult> probing = system.probeRealData(via, engine.mixedPort(), limit);
    QCoro::Task<DataProbeResult> bounded =
        FutureExt::withTimeout<DataProbeResult>(std::move(probing), limit, [] { return probeTimeoutResult(); });
    co_return co_await std::move(bounded);
}

void queueSessionProbe(FlowReports &reports, const FlowNodes &nodes, const QString &node, qint64 bytes, qint64 ms,
                       bool ok, const QString &source, GwLayer layer, const QString &errCode) {
    // The builder takes its arguments in another order than this function. The transport is looked
    // up by node name and is unknown if no group lists it.
    reports.queueTelemetryEvent(
        buildSessionProbeEvent(bytes, errCode, gwLayerName(layer), ms, ok, node, flowTransportOf(nodes, node), source));
}
