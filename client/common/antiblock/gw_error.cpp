/*
 * Builds the error values of the gateway path and turns them, and single attempts, into log text.
 * Each factory sets its kind and just the fields that kind uses, leaving the others at their
 * defaults, so a reader must look at the kind first. toString follows the same split and calls
 * itself for the errors nested in a layer exception or a race.
 */
#include "common/antiblock/gw_error.h"

using namespace Qt::StringLiterals;

// The switch has no default, so compilers can warn when a new layer is not named here; the return
// after it covers values outside the enum.
QString gwLayerName(GwLayer layer) {
    switch (layer) {
    case GwLayer::none:
        return u"none"_s;
    case GwLayer::dns:
        return u"dns"_s;
    case GwLayer::tcp:
        return u"tcp"_s;
    case GwLayer::tls:
        return u"tls"_s;
    case GwLayer::http:
        return u"http"_s;
    case GwLayer::verify:
        return u"verify"_s;
    case GwLayer::core:
        return u"core"_s;
    case GwLayer::proxy:
        return u"proxy"_s;
    }
    return u"none"_s;
}

QString gwLayerText(GwLayer layer) { return u"GwLayer."_s + gwLayerName(layer); }

QString GwAttempt::node() const { return provider + u'#' + QString::number(id); }

QString GwAttempt::toString() const {
    return node() + u' ' + ip + u':' + QString::number(port) + u' ' + gwLayerName(layer) + u'/' + err + u' ' +
           QString::number(ms) + u"ms"_s;
}

GwError GwError::gateway(QString message, GwLayer layer, QString code) {
    GwError e;
    e.kind = Kind::gatewayError;
    e.message = std::move(message);
    e.layer = layer;
    e.code = std::move(code);
    return e;
}

// Built as a gateway error to get its layer and code, then given its own kind; the kind must be
// set last, as gateway() sets it too.
GwError GwError::subscriptionUnavailable(QString message) {
    GwError e = gateway(std::move(message), GwLayer::none, u"gateway_error"_s);
    e.kind = Kind::subscriptionUnavailable;
    return e;
}

GwError GwError::unreachable(QString message, QList<GwAttempt> attempts) {
    GwError e;
    e.kind = Kind::unreachable;
    e.message = std::move(message);
    e.attempts = std::move(attempts);
    return e;
}

GwError GwError::layered(QString phase, GwLayer layer, GwError cause, qint64 elapsedMs) {
    GwError e;
    e.kind = Kind::layerException;
    e.phase = std::move(phase);
    e.layer = layer;
    e.elapsedMs = elapsedMs;
    // The text is taken before the cause is moved away on the next line. The cause sits behind a
    // shared pointer because a struct cannot contain itself by value; copies of the error share
    // it.
    e.message = cause.toString();
    e.cause = std::make_shared<const GwError>(std::move(cause));
    return e;
}

// The message stays empty; toString builds the text from the list.
GwError GwError::race(std::vector<GwError> errors) {
    GwError e;
    e.kind = Kind::raceFailure;
    e.errors = std::move(errors);
    return e;
}

// Layer and code keep their defaults here; classifyGwLayer and gwErrCodeOf derive them from the
// kind, the message and osCode.
GwError GwError::platform(Kind kind, QString message, int osCode) {
    GwError e;
    e.kind = kind;
    e.message = std::move(message);
    e.osCode = osCode;
    return e;
}

// The duration is kept in elapsedMs but is not part of the text, so a message that should show it
// must contain it.
GwError GwError::timeoutAfter(QString message, qint64 ms) {
    GwError e = platform(Kind::timeout, std::move(message));
    e.elapsedMs = ms;
    return e;
}

QString GwError::toString() const {
    switch (kind) {
    case Kind::gatewayError:
        return u"GatewayError: "_s + message;
    case Kind::subscriptionUnavailable:
        return u"GatewaySubscriptionUnavailable: "_s + message;
    case Kind::unreachable:
        return u"GatewayUnreachable: "_s + message;
    case Kind::layerException:
        return u"GwLayerException("_s + phase + u'/' + gwLayerName(layer) + u", "_s + QString::number(elapsedMs) +
               u"ms): "_s + (cause ? cause->toString() : QString());
    case Kind::raceFailure: {
        QStringList first;
        // At most three errors are spelled out, but the number printed is the full one: five
        // errors give "5 errors" followed by the first three texts.
        for (std::size_t i = 0; i < errors.size() && i < 3; ++i) first.append(errors[i].toString());
        return u"GwRaceFailure("_s + QString::number(errors.size()) + u" errors): "_s + first.join(u" | "_s);
    }
    case Kind::timeout:
        return u"TimeoutException: "_s + message;
    case Kind::socket:
        // The suffix appears from 0 upwards, so 111 adds " (OS Error: errno = 111)" and the
        // default -1 adds nothing.
        return u"SocketException: "_s + message +
               (osCode >= 0 ? u" (OS Error: errno = "_s + QString::number(osCode) + u')' : QString());
    // The three TLS kinds read alike in logs; gwErrCodeOf is what tells them apart.
    case Kind::certificate:
    case Kind::tlsHandshake:
    case Kind::tlsOther:
        return u"TlsException: "_s + message;
    case Kind::format:
        return u"FormatException: "_s + message;
    case Kind::httpProtocol:
        return u"HttpException: "_s + message;
    case Kind::os:
        return u"OSError: "_s + message;
    case Kind::other:
        break;
    }
    return message;
}
