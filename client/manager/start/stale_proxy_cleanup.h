#pragma once

// A system proxy that an earlier run left pointing at our loopback port while
// nothing listens there any more cuts the desktop off the network: at start
// it is cleared, but only when it names 127.0.0.1 with a plain port, nobody
// accepts connections on that port, and this run has not started the proxy.
// Clearing goes through the "proxy" channel's "ClearStaleProxy": a plain stop
// would only undo a setting this client had recorded as its own.

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class Registry;

struct StaleProxyCleanup {
    std::shared_ptr<Registry> registry;
    std::function<bool()> isStarted;
    // Clears the desktop's proxy (`clearStaleProxyOverChannel` in the program).
    std::function<QCoro::Task<>()> clearProxy;
    std::chrono::milliseconds probeLimit{400};
};

// Never throws; its failures are logged.
QCoro::Task<> cleanupStaleSystemProxy(StaleProxyCleanup cleanup);

// Asks the "proxy" channel to clear a dead loopback proxy; a failed call
// throws its error.
QCoro::Task<> clearStaleProxyOverChannel();
