#pragma once

// The words of a connect attempt's checks: the step names the status pill and
// the details sheet share, why a check warned or failed, and what its repair
// button says.

#include "common/connect_states/connect_flow_state.h"

#include <QString>

class AppLocalizations;

[[nodiscard]] QString connectStepLabel(const AppLocalizations &texts, ConnectStepId id);
[[nodiscard]] QString connectReasonText(const AppLocalizations &texts, ConnectFailReason reason);
[[nodiscard]] QString connectRepairLabel(const AppLocalizations &texts, ConnectRepair repair);
// The line under a step's name: the reason and the detail joined by " · ",
// either alone, or empty when the step has neither.
[[nodiscard]] QString connectStepSubText(const AppLocalizations &texts, const ConnectStepState &step);
