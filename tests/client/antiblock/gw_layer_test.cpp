/*
 * Pins how a gateway failure is reduced to two values: the layer it happened in and a short code
 * string. Single errors go through classifyGwLayer and gwErrCodeOf in a table, then the same pair
 * is checked on composite errors, a race and a list of failed attempts, where layer and code are
 * picked by different rules. Separate cases cover the majority vote behind composite layers and
 * the mapping of codes and phases reported by the engine. The tests share no state and can run in
 * any order.
 */
#include "common/antiblock/gw_layer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Kind = GwError::Kind;

namespace {

// One table case: an error with the layer and code expected for it. The name is printed on a
// failed check, which is the way to tell the rows apart.
struct Row {
    const char *name;
    GwError error;
    GwLayer layer;
    QString code;
};

// Wraps a cause in a phase and layer. The cause is taken by value, so a caller can pass the same
// error to several wrappers; no expectation here depends on the fixed 12.
GwError layered(const char *phase, GwLayer layer, GwError cause) {
    return GwError::layered(QString::fromLatin1(phase), layer, std::move(cause), 12);
}

TEST(GwLayer, EveryFailureMapsToItsLayerAndCode) {
    // Reused in three rows to show what wrapping changes: bare it has layer none, inside
    // tcp_connect it becomes tcp and inside http_io it becomes http, while the code stays
    // "timeout" throughout.
    const GwError timeout = GwError::timeoutAfter(u"HTTP exchange timed out"_s, 25000);
    // A wrapper's layer overrides the one its cause would get, but the code still comes from the
    // cause: a format error alone is http, yet under doh_empty it is dns, and both give
    // "bad_format". Socket errors are split by message text, since the lookup failures differ from
    // "reset" in nothing else, and an OS code becomes part of the result, so 10061 yields
    // "socket_10061" and a missing one "socket_error". Gateway errors carry their own layer and
    // code through unchanged.
    const std::vector<Row> rows{
        {"bare timeout", timeout, GwLayer::none, u"timeout"_s},
        {"timeout in tcp connect", layered("tcp_connect", GwLayer::tcp, timeout), GwLayer::tcp, u"timeout"_s},
        {"timeout in exchange", layered("http_io", GwLayer::http, timeout), GwLayer::http, u"timeout"_s},
        {"host lookup", GwError::platform(Kind::socket, u"Failed host lookup: 'x'"_s), GwLayer::dns,
         u"host_lookup_failed"_s},
        {"no address for name", GwError::platform(Kind::socket, u"No address associated with hostname"_s), GwLayer::dns,
         u"host_lookup_failed"_s},
        {"refused with os code", GwError::platform(Kind::socket, u"Connection refused"_s, 10061), GwLayer::tcp,
         u"socket_10061"_s},
        {"socket without os code", GwError::platform(Kind::socket, u"reset"_s), GwLayer::tcp, u"socket_error"_s},
        {"refused in tcp phase", layered("tcp_connect", GwLayer::tcp, GwError::platform(Kind::socket, u"x"_s, 111)),
         GwLayer::tcp, u"socket_111"_s},
        {"certificate", GwError::platform(Kind::certificate, u"bad cert"_s), GwLayer::tls, u"cert_rejected"_s},
        {"handshake", GwError::platform(Kind::tlsHandshake, u"alert"_s), GwLayer::tls, u"tls_handshake"_s},
        {"other tls", GwError::platform(Kind::tlsOther, u"record"_s), GwLayer::tls, u"tls_error"_s},
        {"http protocol", GwError::platform(Kind::httpProtocol, u"x"_s), GwLayer::http, u"http_error"_s},
        {"json body", GwError::platform(Kind::format, u"unexpected token"_s), GwLayer::http, u"bad_format"_s},
        {"os error", GwError::platform(Kind::os, u"EPERM"_s, 1), GwLayer::tcp, u"unknown"_s},
        {"decoy", GwError::gateway(u"decoy response (rejected) from 1.2.3.4"_s, GwLayer::verify, u"decoy_response"_s),
         GwLayer::verify, u"decoy_response"_s},
        {"bad signature", GwError::gateway(u"bad response signature from x"_s, GwLayer::verify, u"bad_signature"_s),
         GwLayer::verify, u"bad_signature"_s},
        {"bad envelope", GwError::gateway(u"bad envelope"_s, GwLayer::http, u"bad_envelope"_s), GwLayer::http,
         u"bad_envelope"_s},
        {"missing key", GwError::gateway(u"missing signing key"_s, GwLayer::none, u"gateway_error"_s), GwLayer::none,
         u"gateway_error"_s},
        {"doh empty", layered("doh_empty", GwLayer::dns, GwError::platform(Kind::format, u"doh empty answer"_s)),
         GwLayer::dns, u"bad_format"_s},
        {"unreachable without attempts", GwError::unreachable(u"no endpoints for type=sub"_s, {}), GwLayer::none,
         u"no_endpoint"_s},
        {"empty race", GwError::race({}), GwLayer::none, u"race_empty"_s},
        {"anything else", GwError::platform(Kind::other, u"?"_s), GwLayer::none, u"unknown"_s},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(classifyGwLayer(row.error), row.layer) << row.name;
        EXPECT_EQ(gwErrCodeOf(row.error), row.code) << row.name;
    }
    // A null error has its own code, "none", distinct from the "unknown" given to errors that
    // match no specific case.
    EXPECT_EQ(classifyGwLayer(nullptr), GwLayer::none);
    EXPECT_EQ(gwErrCodeOf(nullptr), u"none"_s);
}

TEST(GwLayer, DominantLayerCountsAndBreaksTiesByDeclarationOrder) {
    // The initializer_list parameter lets the empty case be written as a plain {}.
    auto of = [](std::initializer_list<GwLayer> ls) { return dominantGwLayerOf(QList<GwLayer>(ls)); };
    // One vote each: tcp wins the tie over tls, and none does not win although it is present.
    // Reordering the GwLayer enumerators can therefore change reported layers.
    EXPECT_EQ(of({GwLayer::tls, GwLayer::tcp, GwLayer::none}), GwLayer::tcp);
    EXPECT_EQ(of({GwLayer::verify, GwLayer::verify, GwLayer::http}), GwLayer::verify);
    EXPECT_EQ(of({}), GwLayer::none);
    EXPECT_EQ(of({GwLayer::none, GwLayer::none}), GwLayer::none);
    EXPECT_EQ(of({GwLayer::proxy, GwLayer::dns, GwLayer::proxy}), GwLayer::proxy);

    // A race's layer is the dominant one of its errors; its code is that of the first.
    const GwError race =
        GwError::race({GwError::platform(Kind::tlsHandshake, u"a"_s), GwError::platform(Kind::socket, u"b"_s, 111),
                       GwError::platform(Kind::socket, u"c"_s, 111)});
    // Votes are tls 1 and tcp 2, so the layer is tcp while the code comes from the leading
    // handshake error. The pair need not describe the same failure.
    EXPECT_EQ(classifyGwLayer(race), GwLayer::tcp);
    EXPECT_EQ(gwErrCodeOf(race), u"tls_handshake"_s);
    EXPECT_TRUE(race.toString().startsWith(u"GwRaceFailure(3 errors): "_s));
}

TEST(GwLayer, UnreachableTakesDominantLayerAndLastCode) {
    // Two tls attempts outvote one dns attempt, while the code is taken from the third,
    // "bad_format". This is the opposite end from a race, which reports its first error's code.
    QList<GwAttempt> attempts{{1, u"vps"_s, u"1.2.*.*"_s, 443, GwLayer::tls, u"tls_handshake"_s, 5},
                              {2, u"vps"_s, u"1.3.*.*"_s, 443, GwLayer::tls, u"cert_rejected"_s, 6},
                              {3, u"cloudflare"_s, u"doh"_s, 443, GwLayer::dns, u"bad_format"_s, 7}};
    const GwError e = GwError::unreachable(u"all endpoints failed for control (3 attempts)"_s, attempts);
    EXPECT_EQ(classifyGwLayer(e), GwLayer::tls);
    EXPECT_EQ(gwErrCodeOf(e), u"bad_format"_s);
    EXPECT_EQ(attempts[0].toString(), u"vps#1 1.2.*.*:443 tls/tls_handshake 5ms"_s);
    EXPECT_EQ(e.toString(), u"GatewayUnreachable: all endpoints failed for control (3 attempts)"_s);
}

TEST(GwLayer, EngineCodesAndPhases) {
    // Blank text counts as absent: after trimming nothing is left, so the fallback is returned
    // just as for nullopt.
    EXPECT_EQ(gwErrCodeFromCore(u"  "_s, u"probe_failed"_s), u"probe_failed"_s);
    EXPECT_EQ(gwErrCodeFromCore(std::nullopt, u"probe_failed"_s), u"probe_failed"_s);
    // One character over the limit: 41 go in and 40 come out, so longer codes are cut rather than
    // replaced by the fallback.
    const QString c41(41, u'x');
    EXPECT_EQ(gwErrCodeFromCore(c41, u"f"_s), QString(40, u'x'));
    EXPECT_EQ(gwErrCodeFromCore(u" conn_refused "_s, u"f"_s), u"conn_refused"_s);

    // The code outranks the phase here, since a dial phase does not stop the result from being
    // dns, and upper case in the code does not prevent the match.
    EXPECT_EQ(gwLayerFromCore(u"DNS_FAILED"_s, u"DIAL "_s), GwLayer::dns);
    EXPECT_EQ(gwLayerFromCore(u"conn_refused"_s, u"dial"_s), GwLayer::tcp);
    // With code and phase both unrecognised, the third argument decides: 1024 gives proxy, and
    // leaving it out gives none.
    EXPECT_EQ(gwLayerFromCore(u"weird"_s, u"nowhere"_s, 1024), GwLayer::proxy);
    EXPECT_EQ(gwLayerFromCore(u"weird"_s, u"nowhere"_s), GwLayer::none);
    EXPECT_EQ(gwLayerFromCore(u"tls_alert"_s, std::nullopt), GwLayer::tls);
    // A recognised code still wins when a third argument is present, so this is core and not
    // proxy.
    EXPECT_EQ(gwLayerFromCore(u"bad_params"_s, std::nullopt, 5), GwLayer::core);
    EXPECT_EQ(gwLayerFromCore(std::nullopt, u"read"_s), GwLayer::proxy);
    EXPECT_EQ(gwLayerFromCore(u"x"_s, u"core"_s), GwLayer::core);
}

}  // namespace
