#pragma once

// How connect attempts are reported: the client-report step keys, and the
// measurement events other parts send.

#include "common/connect_states/connect_flow_state.h"
#include "common/json.h"

#include <QString>

#include <optional>

// "core_up", "driver_auth", "tunnel_up", "proxy_apply", "probe_204", "probe_16k".
[[nodiscard]] QString connectReportStepKey(ConnectStepId id);

// The "session_probe" event of one data measurement; bytes -1: inconclusive.
[[nodiscard]] Json buildSessionProbeEvent(qint64 bytes, const std::optional<QString> &errCode,
                                          const std::optional<QString> &layer, qint64 ms, bool ok,
                                          const std::optional<QString> &selectedNode, const QString &selectedTransport,
                                          const QString &source);

// The context's entries, then the measurement scope and the node.
[[nodiscard]] Json sessionMeasurementDetail(const std::optional<QString> &node, const Json &context = Json::object());
