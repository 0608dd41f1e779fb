#pragma once

// What the HTTP requests need to know about the rest of the application, as
// hooks the application core and the gateway client fill in when they start.
// Every hook is read at the moment a request needs it, so a change of the
// proxy state or of the User-Agent setting applies to the next connection.
// A hook left empty answers as an application that is not attached yet.

#include "common/antiblock/subscription_result.h"
#include "models/result.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

// Follows the stages of one subscription download; only handed on.
class SubscriptionFunnelSink;

struct RequestEnvironment {
    using SubscriptionFetch =
        std::function<QCoro::Task<Result<SubscriptionResult>>(bool force, SubscriptionFunnelSink *funnel)>;

    // The application controller is attached (the engine can carry traffic).
    std::function<bool()> isAttached;
    // The proxy is started.
    std::function<bool()> isStarted;
    // The mixed port of the current engine settings.
    std::function<int()> mixedPort;
    // The application User-Agent: the settings' global User-Agent when it
    // holds a text, else the package's own.
    std::function<QString()> appUserAgent;
    // The package's own User-Agent, from the package information.
    std::function<QString()> packageUserAgent;
    // The gateway client's subscription fetch (creating the client on first use).
    SubscriptionFetch fetchSubscription;

    [[nodiscard]] bool attached() const { return isAttached && isAttached(); }
    [[nodiscard]] bool started() const { return isStarted && isStarted(); }
    [[nodiscard]] int port() const { return mixedPort ? mixedPort() : 0; }
    [[nodiscard]] QString appUa() const;
    [[nodiscard]] QString packageUa() const;

    // The process-wide hooks.
    static RequestEnvironment &global();
};

namespace RequestUa {
// The settings' global User-Agent when it is not blank, else the package's.
QString fromSettings(const std::optional<QString> &globalUa, const QString &packageUa);
}  // namespace RequestUa
