#pragma once

// The desktop side the controller drives, made before it and handed to its
// constructor: the window, frame rendering, the tray, the exit overlay, the system-proxy
// facade with its registry reads, and what must be written before the
// process ends. Each part may be absent (tests, or a platform without it);
// the operations then skip that step.

#include "models/config/config.h"
#include "common/result.h"
#include "platform/system_proxy_registry.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>

class Database;
class ExitingOverlay;
class Render;
class Tray;
class Window;

namespace plugins {
class Proxy;
}  // namespace plugins

struct ControllerShell {
    Window *window = nullptr;
    Render *render = nullptr;
    Tray *tray = nullptr;
    ExitingOverlay *overlay = nullptr;
    plugins::Proxy *proxy = nullptr;
    // The system proxy as the registry holds it now (after every request made).
    std::function<QCoro::Task<Result<SystemProxyState, RegistryError>>()> readSystemProxy{};
    // The exit watchdog's last request, from its own thread.
    std::function<bool(std::chrono::milliseconds limit)> stopProxyFromAnyThread{};
    // Where queued writes are flushed before the process ends; none: nothing queued.
    Database *database = nullptr;
    // Writes the settings now; none: nothing is written beyond the pending save.
    std::function<QCoro::Task<bool>(Config)> saveConfig{};
    // Ends the process with exit code 0; none: at once (terminateProcess).
    std::function<void()> terminate{};
    // Records the daily-active event; none: the analytics' own.
    std::function<void()> trackDailyActive{};
    // Writes the analytics queue changes still pending (true when all are
    // written); the exit awaits it beside the pending saves. None: the
    // process keeps no analytics queue.
    std::function<QCoro::Task<bool>()> flushAnalytics{};
};
