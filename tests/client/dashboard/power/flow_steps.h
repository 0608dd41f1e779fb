#pragma once

// A step of the connect flow as the power tests write it.

#include "common/connect_states/connect_flow_state.h"

#include <QString>

#include <optional>

inline ConnectStepState step(ConnectStepId id, ConnectStepStatus status, QString detail = {},
                             std::optional<ConnectFailReason> reason = {}, std::optional<ConnectRepair> repair = {}) {
    ConnectStepState s;
    s.id = id;
    s.status = status;
    s.detail = std::move(detail);
    s.reason = reason;
    s.repair = repair;
    return s;
}
