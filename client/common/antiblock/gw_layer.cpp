/*
 * Reduces any gateway error to one layer and one short code, and does the same for failures
 * reported by the core as code, phase and byte count. Platform errors are mapped by kind, while
 * the gateway's own types carry a layer or derive it from what they contain. An unreachable error
 * or a race is settled by a vote over its parts, and since a race can contain further races,
 * classification and vote call each other until plain errors are reached.
 */
#include "common/antiblock/gw_layer.h"

#include <QHash>

#include <array>

using namespace Qt::StringLiterals;
using Kind = GwError::Kind;

namespace {

// The match is on message text and case-sensitive, so rewording these messages where socket errors
// are made would turn DNS failures into TCP ones.
bool isHostLookupFailure(const GwError &e) {
    return e.message.contains(u"Failed host lookup"_s) || e.message.contains(u"No address associated with hostname"_s);
}

// Must list each kind that layeredLayer handles; one left out would be classified as a platform
// error and its stored layer ignored.
bool isLayered(const GwError &e) {
    switch (e.kind) {
    case Kind::gatewayError:
    case Kind::subscriptionUnavailable:
    case Kind::unreachable:
    case Kind::layerException:
    case Kind::raceFailure:
        return true;
    default:
        return false;
    }
}

// The layer an error of the gateway's own types carries.
GwLayer layeredLayer(const GwError &e) {
    switch (e.kind) {
    case Kind::unreachable: {
        QList<GwLayer> layers;
        for (const auto &a : e.attempts) layers.append(a.layer);
        return dominantGwLayerOf(layers);
    }
    case Kind::raceFailure:
        return dominantGwLayer(e.errors);
    default:
        // A layer exception answers with its own layer, not that of its cause, although
        // layeredCode takes the code from the cause.
        return e.layer;
    }
}

// The code an error of the gateway's own types carries.
QString layeredCode(const GwError &e) {
    switch (e.kind) {
    case Kind::unreachable:
        // The last attempt gives the code here, whereas a race takes it from its first error. The
        // layer comes from a vote over all of them, so layer and code can stem from different
        // failures.
        return e.attempts.isEmpty() ? u"no_endpoint"_s : e.attempts.last().err;
    case Kind::raceFailure:
        return e.errors.empty() ? u"race_empty"_s : gwErrCodeOf(&e.errors.front());
    case Kind::layerException:
        // Follows nested causes down to the innermost error; a missing cause gives "none".
        return gwErrCodeOf(e.cause.get());
    default:
        return e.code;
    }
}

}  // namespace

GwLayer classifyGwLayer(const GwError *error) {
    if (!error) return GwLayer::none;
    const GwError &e = *error;
    if (isLayered(e)) return layeredLayer(e);
    switch (e.kind) {
    case Kind::certificate:
    case Kind::tlsHandshake:
    case Kind::tlsOther:
        return GwLayer::tls;
    case Kind::socket:
        return isHostLookupFailure(e) ? GwLayer::dns : GwLayer::tcp;
    case Kind::httpProtocol:
    case Kind::format:
        return GwLayer::http;
    case Kind::os:
        return GwLayer::tcp;
    default:
        // Time-outs end here without a layer, so they have no vote in dominantGwLayerOf;
        // gwErrCodeOf still names them "timeout".
        return GwLayer::none;
    }
}

QString gwErrCodeOf(const GwError *error) {
    if (!error) return u"none"_s;
    const GwError &e = *error;
    switch (e.kind) {
    case Kind::raceFailure:
    case Kind::layerException:
        return layeredCode(e);
    case Kind::certificate:
        return u"cert_rejected"_s;
    case Kind::tlsHandshake:
        return u"tls_handshake"_s;
    case Kind::timeout:
        return u"timeout"_s;
    case Kind::tlsOther:
        return u"tls_error"_s;
    case Kind::socket:
        if (isHostLookupFailure(e)) return u"host_lookup_failed"_s;
        // An osCode of 111 gives "socket_111" and 0 gives "socket_0"; the default -1 gives
        // "socket_error".
        return e.osCode >= 0 ? u"socket_"_s + QString::number(e.osCode) : u"socket_error"_s;
    case Kind::format:
        return u"bad_format"_s;
    case Kind::httpProtocol:
        return u"http_error"_s;
    case Kind::gatewayError:
    case Kind::subscriptionUnavailable:
    case Kind::unreachable:
        return layeredCode(e);
    // Operating-system errors land here too: they have the tcp layer but no code of their own.
    default:
        return u"unknown"_s;
    }
}

GwLayer dominantGwLayerOf(const QList<GwLayer> &layers) {
    // One counter per GwLayer value, from none = 0 to proxy = 7. The layer is used as the index
    // without a range check, so adding a layer means enlarging this array.
    std::array<int, 8> counts{};
    bool any = false;
    for (GwLayer l : layers) {
        // Failures without a layer do not vote, so two unknown errors and one tls still give tls.
        if (l == GwLayer::none) continue;
        ++counts[static_cast<std::size_t>(l)];
        any = true;
    }
    if (!any) return GwLayer::none;
    GwLayer best = GwLayer::none;
    int bestCount = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // The strict comparison leaves a tie with the lower layer: tls and tcp once each give tcp,
        // which comes first in the enum, while http twice and tls once give http.
        if (counts[i] > bestCount) {
            bestCount = counts[i];
            best = static_cast<GwLayer>(i);
        }
    }
    return best;
}

GwLayer dominantGwLayer(const std::vector<GwError> &errors) {
    QList<GwLayer> layers;
    for (const auto &e : errors) layers.append(classifyGwLayer(&e));
    return dominantGwLayerOf(layers);
}

// A missing or blank code gives the fallback. Otherwise the trimmed code is cut to 40 characters
// and keeps its case, unlike in gwLayerFromCore.
QString gwErrCodeFromCore(const std::optional<QString> &code, const QString &fallback) {
    const QString c = code.value_or(QString()).trimmed();
    if (c.isEmpty()) return fallback;
    return c.left(40);
}

// A known phase decides before the code is looked up: phase "read" with code "tls_alert" gives
// proxy, and the table would say tls only without a known phase. Within "dial" the code still
// separates DNS from TCP.
GwLayer gwLayerFromCore(const std::optional<QString> &code, const std::optional<QString> &phase, qint64 bytes) {
    const QString c = code.value_or(QString()).trimmed().toLower();
    const QString p = phase.value_or(QString()).trimmed().toLower();
    if (p == u"core") return GwLayer::core;
    if (p == u"dial") return c == u"dns_failed" ? GwLayer::dns : GwLayer::tcp;
    if (p == u"tls") return GwLayer::tls;
    if (p == u"http") return GwLayer::http;
    if (p == u"read") return GwLayer::proxy;
    // Keys must be lower case, since the code was lowered before the lookup; an entry with
    // capitals would not be found.
    static const QHash<QString, GwLayer> table{
        {u"dns_failed"_s, GwLayer::dns},       {u"conn_refused"_s, GwLayer::tcp},
        {u"conn_reset"_s, GwLayer::tcp},       {u"conn_aborted"_s, GwLayer::tcp},
        {u"net_unreach"_s, GwLayer::tcp},      {u"host_unreach"_s, GwLayer::tcp},
        {u"tls_cert"_s, GwLayer::tls},         {u"tls_record"_s, GwLayer::tls},
        {u"tls_alert"_s, GwLayer::tls},        {u"tls_handshake"_s, GwLayer::tls},
        {u"tls_error"_s, GwLayer::tls},        {u"bad_response"_s, GwLayer::http},
        {u"no_delay"_s, GwLayer::http},        {u"broken_pipe"_s, GwLayer::proxy},
        {u"unexpected_eof"_s, GwLayer::proxy}, {u"proxy_not_found"_s, GwLayer::core},
        {u"bad_params"_s, GwLayer::core},      {u"bad_probe_url"_s, GwLayer::core},
    };
    if (const auto it = table.constFind(c); it != table.constEnd()) return *it;
    // With neither a known phase nor a known code the byte count decides: 0 or less gives none, 1
    // or more gives proxy.
    return bytes < 1 ? GwLayer::none : GwLayer::proxy;
}
