#pragma once

// What the client's HTTP requests need of the rest of the application, as two
// roles the program hands the `Request` it makes. The host is asked at the
// moment a request needs it, so a change of the proxy state or of the
// User-Agent setting applies to the next connection.

#include "common/antiblock/gw_error.h"
#include "common/antiblock/subscription_result.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// Follows the stages of one subscription download; only handed on.
class SubscriptionFunnelSink;

class RequestHost {
public:
    virtual ~RequestHost() = default;

    // The application controller is attached (the engine can carry traffic).
    [[nodiscard]] virtual bool attached() const = 0;
    // The proxy is started.
    [[nodiscard]] virtual bool started() const = 0;
    // The mixed port of the current engine settings.
    [[nodiscard]] virtual int port() const = 0;
    // The application User-Agent: the settings' global User-Agent when it
    // holds a text, else the package's own.
    [[nodiscard]] virtual QString appUa() const = 0;
    // The package's own User-Agent.
    [[nodiscard]] virtual QString packageUa() const = 0;
};

// Where "gateway://" subscription addresses are answered: the gateway client.
class SubscriptionSource {
public:
    virtual ~SubscriptionSource() = default;
    virtual QCoro::Task<GwOutcome<SubscriptionResult>> fetchSubscription(bool force,
                                                                         SubscriptionFunnelSink *funnel) = 0;
};

namespace RequestUa {
// The settings' global User-Agent when it is not blank, else the package's.
QString fromSettings(const std::optional<QString> &globalUa, const QString &packageUa);
// The User-Agent of this build's package version.
QString ofPackage();
}  // namespace RequestUa
