#pragma once

// The stages of a start and the one outcome each start ends in.

#include "common/enum_meta.h"

#include <QString>

PELKO_ENUM(StartStage, begin, core, profile, setupConfig, groups, globalSync, coreListener, mixedPort, handleStart,
           done)

// Declaration order is fixed: reports and logs carry the names, and the six
// from failedCore on are the failures.
PELKO_ENUM(StartOutcome,
           started,               // the proxy runs
           alreadyRunning,        // it was running before
           alreadyInFlight,       // another start runs (gate)
           refusedExiting,        // the application is closing
           refusedEpochConsumed,  // automatic starts are blocked (gate)
           refusedStale,          // a stop or a newer start superseded this one
           deferredNoProfile,     // no usable profile yet
           failedCore, failedSetupConfig, failedGroupsEmpty, failedGlobalSync, failedMixedPort, failedUnexpected)

namespace StartOutcomeX {
[[nodiscard]] bool isFailure(StartOutcome outcome);
}  // namespace StartOutcomeX

// One stage report of a start: "<stage>: <detail> [+<delta>ms, total <elapsed>ms]".
struct StartStageEvent {
    StartStage stage = StartStage::begin;
    QString detail;
    int elapsedMs = 0;  // since the start began
    int deltaMs = 0;    // since the previous report of the same start
    bool operator==(const StartStageEvent &) const = default;
    [[nodiscard]] QString toString() const;
};
