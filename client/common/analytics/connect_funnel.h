#pragma once

#include "common/connect_states/connect_flow_state.h"

#include <QString>

#include <optional>

// The error code a connect step record carries for a failed or warned check.
[[nodiscard]] QString connectStepErrCode(std::optional<ConnectFailReason> reason);

// Whether a step record of this check names the node it tested.
[[nodiscard]] bool connectStepCarriesNode(ConnectStepId step);
