#pragma once

// The way out: a window close hides to the tray or exits, and the exit runs
// once per process with every wait limited and a watchdog (on a thread of
// its own) that ends the process whatever is still waiting. The system proxy
// is let go and checked before and after the engine goes down; pending
// settings and queued database writes are flushed inside the same budget.

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

class AppController;

namespace SystemControllerExt {

inline constexpr std::chrono::milliseconds kWatchdog{10'000};
inline constexpr std::chrono::milliseconds kQuietWatchdog{4'000};
inline constexpr std::chrono::milliseconds kCoreDestroyLimit{5'000};
inline constexpr std::chrono::milliseconds kQuietCoreDestroyLimit{2'500};
inline constexpr std::chrono::milliseconds kTrayLimit{1'000};

// Nothing while the back action is blocked; hide to the tray (after saving)
// when the settings ask for it; else the exit.
QCoro::Task<> handleBackOrExit(AppController &c);
// Ends the process. Only the first call does anything; `quiet` shows no
// overlay, keeps the window as it is and has the shorter limits.
QCoro::Task<> handleExit(AppController &c, bool quiet = false);
// Three requests to let go of the system proxy, each checked in the registry.
QCoro::Task<> _stopSystemProxyVerified(AppController &c);
// ProxyEnable as the registry holds it; none when it cannot be read.
QCoro::Task<std::optional<int>> _readSystemProxyEnabled(AppController &c);
// The watchdog's end: one more request to let go of the proxy (500 ms), then
// the process ends. Safe from any thread.
void _forceTerminate(AppController &c);
// Ends the process with exit code 0.
void _terminate(AppController &c);

}  // namespace SystemControllerExt
