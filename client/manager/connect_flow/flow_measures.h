#pragma once

// The measurements a check round and the health tick share: the engine's
// delay test of a node and the real data probe, each within its limit, and
// the "session_probe" event of a data measurement.

#include "common/antiblock/gw_layer.h"
#include "core/data_probe_result.h"
#include "manager/connect_flow/connection_probes.h"
#include "models/core/delay.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class FlowEngine;
class FlowNodes;
class FlowReports;
class FlowSystem;

struct LimitedDelay {
    std::optional<Delay> delay;  // none: no answer
    bool timedOut = false;       // the limit ended the wait
};

// The engine's delay test of the node through the engine's test address;
// whatever it throws reaches the caller.
QCoro::Task<LimitedDelay> limitedDelay(FlowEngine &engine, QString node, std::chrono::milliseconds limit);

// The data probe through the route given, over the engine's mixed port; a
// probe that does not end within the limit answers probeTimeoutResult().
QCoro::Task<DataProbeResult> limitedDataProbe(FlowSystem &system, const FlowEngine &engine, ProbeVia via,
                                              std::chrono::milliseconds limit);

// Queues the "session_probe" event of one data measurement of the node in
// use; bytes -1: inconclusive.
void queueSessionProbe(FlowReports &reports, const FlowNodes &nodes, const QString &node, qint64 bytes, qint64 ms,
                       bool ok, const QString &source, GwLayer layer = GwLayer::none, const QString &errCode = {});
