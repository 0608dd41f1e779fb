#pragma once

// Letting go of the system proxy on the way out, and checking that it took:
// up to three requests, each given 1 s, each followed 120 ms later by a look
// at the registry. The proxy counts as let go once the registry no longer
// holds the client's setting (ProxyEnable 0, or the user's own proxy put
// back). A registry that cannot be read proves nothing: the attempt counts as
// unconfirmed and the next one follows, and after the third the warning is
// logged as for a proxy that stayed on.

#include "enum/enums.h"
#include "common/result.h"
#include "platform/system_proxy_registry.h"
#include "plugins/proxy/proxy_platform_interface.h"

#include <QCoroTask>

#include <functional>

enum class VerifiedStop {
    cleared,      // the registry no longer holds the client's proxy
    stillSet,     // it still did after the third request
    unconfirmed,  // the last look could not read the registry
};

struct VerifiedStopSteps {
    // The facade's StopProxy; empty where there is no facade (nothing is done).
    std::function<QCoro::Task<plugins::ProxyAnswer>()> stopProxy;
    std::function<QCoro::Task<Result<SystemProxyState, RegistryError>>()> readState;
    std::function<void(const QString &line, LogLevel level)> log;
};

QCoro::Task<VerifiedStop> stopSystemProxyVerified(VerifiedStopSteps steps);
