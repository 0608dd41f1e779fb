#pragma once

#include "common/result.h"

#include <QList>
#include <QString>

#include <memory>
#include <variant>
#include <vector>

// Where a gateway request failed, least to most "application" layer; the order
// breaks ties when several failures are weighed against each other.
enum class GwLayer { none, dns, tcp, tls, http, verify, core, proxy };

[[nodiscard]] QString gwLayerName(GwLayer layer);  // "none", "dns", ...
[[nodiscard]] QString gwLayerText(GwLayer layer);  // "GwLayer.none", ...

// One failed try of a gateway request, as logs and client reports show it.
struct GwAttempt {
    qint64 id = 0;
    QString provider;
    QString ip;  // masked, or "doh" for a failed DNS-over-HTTPS lookup
    int port = 0;
    GwLayer layer = GwLayer::none;
    QString err;
    qint64 ms = 0;

    [[nodiscard]] QString node() const;      // provider "#" id
    [[nodiscard]] QString toString() const;  // "vps#12 1.2.*.*:443 tls/tls_handshake 31ms"
    friend bool operator==(const GwAttempt &, const GwAttempt &) = default;
};

// Every failure on the gateway path, as one value type: the platform's network
// errors (socket, TLS, time-out, parser) and the gateway's own error types.
// Callers branch on `kind`; layer and code come from classifyGwLayer and
// gwErrCodeOf so that logs, funnels and reports classify alike.
struct GwError {
    enum class Kind {
        // the gateway's own types
        gatewayError,             // message, layer, code
        subscriptionUnavailable,  // a gatewayError refused with code 4004
        unreachable,              // message, attempts
        layerException,           // phase, layer, elapsedMs, cause
        raceFailure,              // errors
        // the platform's errors
        certificate,
        tlsHandshake,
        tlsOther,
        socket,        // message, osCode (-1: none)
        httpProtocol,  // the HTTP client's protocol error
        format,        // JSON and other parser errors
        timeout,       // message
        os,            // operating-system error, osCode
        other,
    };

    Kind kind = Kind::other;
    QString message;
    GwLayer layer = GwLayer::none;  // gatewayError, subscriptionUnavailable, layerException
    QString code;                   // gatewayError, subscriptionUnavailable
    int osCode = -1;
    QString phase;                         // layerException
    qint64 elapsedMs = 0;                  // layerException; duration of a timeout
    std::shared_ptr<const GwError> cause;  // layerException
    QList<GwAttempt> attempts;             // unreachable
    std::vector<GwError> errors;           // raceFailure

    static GwError gateway(QString message, GwLayer layer, QString code);
    static GwError subscriptionUnavailable(QString message);
    static GwError unreachable(QString message, QList<GwAttempt> attempts);
    static GwError layered(QString phase, GwLayer layer, GwError cause, qint64 elapsedMs);
    static GwError race(std::vector<GwError> errors);
    static GwError platform(Kind kind, QString message, int osCode = -1);
    static GwError timeoutAfter(QString message, qint64 ms);

    // The text form each type has in logs ("GatewayError: ...", ...).
    [[nodiscard]] QString toString() const;
};

// An outcome of the gateway path: a value, or the failure that took its place.
template <class T>
using GwOutcome = Result<T, GwError>;

struct GwVoid {};
