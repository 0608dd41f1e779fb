#pragma once

// The engine link as the controller drives it: connecting and initialising
// the engine, restarting it, and making the TUN state really in force follow
// the requested one (through the helper service, which TUN needs).

#include "common/result.h"

#include <QCoroTask>

#include <chrono>

class AppController;

namespace CoreControllerExt {

inline constexpr std::chrono::milliseconds kConnectMinimum{300};
inline constexpr std::chrono::milliseconds kEmptyGroupsRecheck{2000};

// Starts the engine and waits for it (at least 300 ms); a failure text
// leaves it disconnected with a notice. An exception of the start passes on.
QCoro::Task<> _connectCore(AppController &c);
// Reads the groups of an initialised engine, else initialises it.
QCoro::Task<> _initCore(AppController &c);
// Shuts the link down, connects, initialises and applies the profile again.
QCoro::Task<> restartCore(AppController &c);
// An error (empty message) when the engine was restarted, which has applied
// the profile already; else the TUN state now in force.
QCoro::Task<Result<bool>> _requestAdmin(AppController &c, bool enableTun);

}  // namespace CoreControllerExt
