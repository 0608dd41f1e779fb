#pragma once

// The system-proxy plugin's platform interface: what the client asks of the
// native side. The process-wide implementation sends the two methods of the
// "proxy" channel unless a test or platform replaces it.

#include "common/result.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

// The engine's node record is also named Proxy: the plugin's types live in
// their own namespace.

namespace plugins {

// The native side's answer (a boolean, or none when it answered nothing), or
// why the call failed.
using ProxyAnswer = Result<std::optional<bool>>;

class ProxyPlatform {
public:
    virtual ~ProxyPlatform() = default;

    virtual QCoro::Task<ProxyAnswer> startProxy(int port, QList<QString> bypassDomain) = 0;
    virtual QCoro::Task<ProxyAnswer> stopProxy() = 0;

    static ProxyPlatform &instance();
    static void setInstance(std::unique_ptr<ProxyPlatform> platform);
};

}  // namespace plugins
