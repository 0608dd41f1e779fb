#pragma once

// A system proxy that an earlier run left pointing at our loopback port while
// nothing listens there any more cuts the desktop off the network: at start
// it is cleared, but only when it names 127.0.0.1 with a plain port, nobody
// accepts connections on that port, and this run has not started the proxy.

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class Registry;

struct StaleProxyCleanup {
    std::shared_ptr<Registry> registry;
    std::function<bool()> isStarted;
    // Clears the desktop's proxy.
    std::function<QCoro::Task<>()> clearProxy;
    std::chrono::milliseconds probeLimit{400};
};

// Never throws; its failures are logged.
QCoro::Task<> cleanupStaleSystemProxy(StaleProxyCleanup cleanup);
