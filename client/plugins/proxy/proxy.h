#pragma once

// The client's system-proxy facade: switches the current user's system proxy
// on (at the engine's mixed port) and off through the platform interface.

#include "plugins/proxy/proxy_platform_interface.h"

namespace plugins {

class Proxy {
public:
    QCoro::Task<ProxyAnswer> startProxy(int port, QList<QString> bypassDomain);
    QCoro::Task<ProxyAnswer> stopProxy();
};

}  // namespace plugins
