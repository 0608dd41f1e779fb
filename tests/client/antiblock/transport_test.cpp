#include "common/antiblock/gw_layer.h"
#include "common/antiblock/transport.h"
#include "common/antiblock/trusted_roots.h"
#include "standin_gateway.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/task_await.h"

#include <QSslSocket>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Brief limits, for an address that never answers: its wait ends soon.
// Everything that is meant to answer runs under the program's own limits, so
// a busy machine's slow handshake is not taken for a fault.
TransportLimits fastLimits() {
    TransportLimits l;
    l.connectTimeout = 400ms;
    l.exchangeTimeout = 600ms;
    return l;
}

// The program's time to connect, a brief one for the answer: for a head that
// never comes.
TransportLimits briefExchange() {
    TransportLimits l;
    l.exchangeTimeout = 600ms;
    return l;
}

Endpoint endpointFor(const StandInGateway &gw, std::optional<QString> pin = std::nullopt) {
    Endpoint e;
    e.host = u"gw-a.test"_s;
    e.sni = e.host;
    e.port = gw.port();
    e.pin = std::move(pin);
    return e;
}

class TransportTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gw.ok()) << gw.error(); }
    GwOutcome<GwResponse> post(const Endpoint &e, const QString &ip, const TransportLimits &limits = {}) {
        AntiblockTransport t(limits, gw.ca());
        return QCoro::waitFor(t.requestOnce("{\"a\":1}", e, u"/api/v1/ping"_s, {{u"x-test"_s, u"yes"_s}}, ip));
    }

    StandInGateway gw{
        nlohmann::json{{"dnsNames", {"gw-a.test", "gw-b.test"}},
                       {"addresses",
                        {{{"ip", "127.0.0.2"}},
                         {{"ip", "127.0.0.3"}, {"mode", "blackhole"}},
                         {{"ip", "127.0.0.4"}, {"mode", "slow"}},
                         {{"ip", "127.0.0.5"}, {"mode", "tls_fail"}},
                         {{"ip", "127.0.0.6"}, {"mode", "wrong_pin"}},
                         {{"ip", "127.0.0.7"}, {"mode", "decoy"}},
                         {{"ip", "127.0.0.8"}, {"mode", "tls_stall"}},
                         {{"ip", "127.0.0.10"}, {"mode", "doh_garbage"}}}},
                       {"slowMs", 60'000},  // a head that never comes within a test
                       {"doh",
                        {{"gw-a.test", {"127.0.0.2", "127.0.0.4"}},
                         {"alias.test", {{{"name", "alias.test"}, {"type", 5}, {"data", "gw-a.test."}}}}}}}};
    AntiblockTransport transport{TransportLimits{}, gw.ca()};
};

TEST_F(TransportTest, WritesTheRequestAndReadsTheAnswerOverVerifiedTls) {
    const auto r = post(endpointFor(gw), u"127.0.0.2"_s);
    ASSERT_TRUE(r.ok()) << r.error().toString().toStdString();
    EXPECT_TRUE(r.value().body.contains("4001"));  // unsigned request: the gateway's refusal, read in full
    const auto reqs = gw.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0]["ip"], "127.0.0.2");
    EXPECT_EQ(reqs[0]["body"], "{\"a\":1}");
    const auto headers = reqs[0]["headers"];
    EXPECT_EQ(headers[0][0], "host");
    EXPECT_EQ(headers[0][1], "gw-a.test");
    EXPECT_EQ(headers[1][0], "x-test");
}

TEST_F(TransportTest, ChunkedAnswersAreDecoded) {
    gw.configure({{"chunked", true}});
    const auto r = post(endpointFor(gw), u"127.0.0.2"_s);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.value().body.startsWith("{\"code\":4001"));
}

TEST_F(TransportTest, PinMatchesTheLeafCertificateExactly) {
    EXPECT_TRUE(post(endpointFor(gw, gw.pin()), u"127.0.0.2"_s).ok());
    EXPECT_TRUE(post(endpointFor(gw, gw.pin().toUpper()), u"127.0.0.2"_s).ok());  // the pin is compared lower-cased
    // A self-signed certificate is accepted on its pin alone.
    EXPECT_TRUE(post(endpointFor(gw, gw.wrongPin()), u"127.0.0.6"_s).ok());
    EXPECT_EQ(gw.requests().size(), 3u);
}

TEST_F(TransportTest, EveryFaultIsChargedToItsLayerAndCode) {
    struct Row {
        const char *name;
        Endpoint endpoint;
        QString ip;
        QString phase;
        GwLayer layer;
        QString code;
        TransportLimits limits = {};
    };
    Endpoint otherName = endpointFor(gw);
    otherName.sni = u"not-on-the-certificate.test"_s;
    const std::vector<Row> rows{
        {"refused", endpointFor(gw), u"127.0.0.9"_s, u"tcp_connect"_s, GwLayer::tcp, u"socket_111"_s},
        {"blackhole", endpointFor(gw), u"127.0.0.3"_s, u"tcp_connect"_s, GwLayer::tcp, u"timeout"_s, fastLimits()},
        {"host name never resolved", endpointFor(gw), u"localhost"_s, u"tcp_connect"_s, GwLayer::tcp,
         u"socket_error"_s},
        {"not TLS", endpointFor(gw), u"127.0.0.5"_s, u"tls_handshake"_s, GwLayer::tls, u"tls_handshake"_s},
        {"untrusted certificate", endpointFor(gw), u"127.0.0.6"_s, u"tls_handshake"_s, GwLayer::tls,
         u"cert_rejected"_s},
        {"name mismatch", otherName, u"127.0.0.2"_s, u"tls_handshake"_s, GwLayer::tls, u"cert_rejected"_s},
        {"wrong pin", endpointFor(gw, gw.wrongPin()), u"127.0.0.2"_s, u"tls_handshake"_s, GwLayer::tls,
         u"cert_rejected"_s},
        {"empty pin is not accept-any", endpointFor(gw, u""_s), u"127.0.0.2"_s, u"tls_handshake"_s, GwLayer::tls,
         u"cert_rejected"_s},
        {"slow answer", endpointFor(gw), u"127.0.0.4"_s, u"http_io"_s, GwLayer::http, u"timeout"_s, briefExchange()},
    };
    for (const auto &row : rows) {
        const auto r = post(row.endpoint, row.ip, row.limits);
        ASSERT_FALSE(r.ok()) << row.name;
        EXPECT_EQ(r.error().kind, GwError::Kind::layerException) << row.name;
        EXPECT_EQ(r.error().phase, row.phase) << row.name;
        EXPECT_EQ(classifyGwLayer(r.error()), row.layer) << row.name;
        EXPECT_EQ(gwErrCodeOf(r.error()), row.code) << row.name << ": " << r.error().toString().toStdString();
    }
    // Only the slow answer reached the gateway: a pin or certificate failure
    // stops before any request byte.
    const auto reqs = gw.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0]["ip"], "127.0.0.4");
}

TEST_F(TransportTest, SlowAnswerFailsWithTheExchangeTimeOut) {
    const auto r = post(endpointFor(gw), u"127.0.0.4"_s, briefExchange());
    ASSERT_FALSE(r.ok());
    ASSERT_TRUE(r.error().cause);
    EXPECT_EQ(r.error().cause->message, u"HTTP exchange timed out"_s);
}

TEST_F(TransportTest, AnswersAboveTheCapFail) {
    TransportLimits tiny;
    tiny.maxAnswerBytes = 10;
    AntiblockTransport small(tiny, gw.ca());
    const auto r = QCoro::waitFor(small.requestOnce("{}", endpointFor(gw), u"/api/v1/ping"_s, {}, u"127.0.0.2"_s));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().phase, u"http_io"_s);
}

TEST_F(TransportTest, DohLookupsAndTheirFailures) {
    Endpoint e = endpointFor(gw);
    e.doh = gw.dohUrl();
    auto ips = QCoro::waitFor(transport.resolveViaDoh(e, u"gw-a.test"_s));
    EXPECT_EQ(ips, (QStringList{u"127.0.0.2"_s, u"127.0.0.4"_s}));
    ASSERT_FALSE(transport.lastDohError().has_value()) << transport.lastDohError()->toString().toStdString();
    const auto q = gw.requests().back();
    EXPECT_EQ(q["query"], "name=gw-a.test&type=A");

    EXPECT_TRUE(QCoro::waitFor(transport.resolveViaDoh(e, u"alias.test"_s)).isEmpty());
    ASSERT_TRUE(transport.lastDohError().has_value());
    EXPECT_EQ(transport.lastDohError()->phase, u"doh_empty"_s);
    EXPECT_EQ(gwErrCodeOf(*transport.lastDohError()), u"bad_format"_s);

    Endpoint garbage = e;
    garbage.doh = gw.dohUrl("127.0.0.10");
    EXPECT_TRUE(QCoro::waitFor(transport.resolveViaDoh(garbage, u"gw-a.test"_s)).isEmpty());
    EXPECT_EQ(transport.lastDohError()->phase, u"doh_unreachable"_s);
    EXPECT_EQ(gwErrCodeOf(*transport.lastDohError()), u"bad_format"_s);

    Endpoint plain = e;
    plain.doh = QStringLiteral("http://127.0.0.1:%1/resolve").arg(gw.port());
    EXPECT_TRUE(QCoro::waitFor(transport.resolveViaDoh(plain, u"gw-a.test"_s)).isEmpty());
    EXPECT_EQ(transport.lastDohError()->phase, u"doh_unreachable"_s);

    Endpoint closed = e;
    closed.doh = u"https://127.0.0.9:9/resolve"_s;
    EXPECT_TRUE(QCoro::waitFor(transport.resolveViaDoh(closed, u"gw-a.test"_s)).isEmpty());
    EXPECT_EQ(transport.lastDohError()->phase, u"doh_unreachable"_s);
    EXPECT_EQ(classifyGwLayer(*transport.lastDohError()), GwLayer::dns);

    Endpoint none = e;
    none.doh.reset();
    EXPECT_TRUE(QCoro::waitFor(transport.resolveViaDoh(none, u"gw-a.test"_s)).isEmpty());
    EXPECT_EQ(transport.lastDohError()->phase, u"doh_unreachable"_s);  // unchanged without a resolver
}

TEST_F(TransportTest, FetchTextReadsFilesAndGivesNothingOnFailure) {
    gw.configure({{"manifest", {{"version", 1}}}});
    EXPECT_EQ(QCoro::waitFor(transport.fetchText(gw.httpsUrl("127.0.0.2", "/fallback/emergency-manifest.json"))),
              u"{\"version\":1}"_s);
    gw.dir().write("files/fallback/plain.txt", "plain");
    EXPECT_EQ(QCoro::waitFor(transport.fetchText(u"http://127.0.0.1:%1/fallback/plain.txt"_s.arg(gw.adminPort()))),
              u"plain"_s);
    EXPECT_EQ(QCoro::waitFor(transport.fetchText(gw.httpsUrl("127.0.0.2", "/fallback/missing"))), std::nullopt);
    // Not UTF-8, a certificate for another name, nothing listening.
    gw.dir().write("files/latin1.txt", "caf\xe9");
    EXPECT_EQ(QCoro::waitFor(transport.fetchText(gw.httpsUrl("127.0.0.2", "/latin1.txt"))), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(transport.fetchText(gw.httpsUrl("127.0.0.6", "/fallback/plain.txt"))), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(transport.fetchText(gw.httpsUrl("127.0.0.9", "/fallback/plain.txt"))), std::nullopt);
}

TEST_F(TransportTest, FetchedFilesStopAtOneMebibyte) {
    gw.dir().write("files/full.bin", std::string(1024 * 1024, 'a'));
    gw.dir().write("files/over.bin", std::string(1024 * 1024 + 1, 'a'));
    gw.dir().write("files/huge.bin", std::string(6 * 1024 * 1024, 'a'));
    const auto full = QCoro::waitFor(transport.fetchText(gw.httpsUrl("127.0.0.2", "/full.bin")));
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->size(), 1024 * 1024);
    EXPECT_FALSE(QCoro::waitFor(transport.fetchText(gw.httpsUrl("127.0.0.2", "/over.bin"))).has_value());
    EXPECT_FALSE(QCoro::waitFor(transport.fetchText(gw.httpsUrl("127.0.0.2", "/huge.bin"))).has_value());
}

// A file fetch and a DoH lookup wait at most the connect limit for the
// connection, then the exchange limit for the answer's head, then again for its
// body; not one sum of them for the whole. The limits run on the process clock,
// held still here: each wait ends when the clock passes its own limit, and not
// a millisecond before, however slow the machine.
TEST_F(TransportTest, FetchAndDohWaitPerPhase) {
    using pelko::testing::FakeClock;
    struct Row {
        const char *name;
        const char *ip;
        int slowMs;                        // the stand-in's real delay before the head
        bool connects;                     // the request reaches the stand-in
        std::chrono::milliseconds endsAt;  // the clock's reading at which the wait gives up
        const char *timedOut;              // the phase that gave up
    };
    // fastLimits: 400 ms to connect, 600 ms for the head.
    const Row rows[] = {
        {"handshake never answered", "127.0.0.8", 0, false, 400ms, "HTTPS connect timed out"},
        {"head later than the exchange limit", "127.0.0.4", 60'000, true, 600ms, "HTTPS answer timed out"},
    };
    AntiblockTransport brief(fastLimits(), gw.ca());
    gw.dir().write("files/fallback/plain.txt", "plain");
    gw.configure({{"doh", {{"gw-a.test", {"127.0.0.2"}}}}});
    Endpoint e = endpointFor(gw);
    const auto reached = [this](const std::string &path) {
        for (const auto &r : gw.requests())
            if (r.value("path", "") == path) return true;
        return false;
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        gw.configure({{"slowMs", row.slowMs}});
        gw.clearRequests();
        // Walks the clock to one millisecond short of the limit, then past it.
        const auto endsOnTheLimit = [&](auto &task, FakeClock &clock, const std::string &path) {
            if (row.connects) {
                ASSERT_TRUE(spinUntil([&] { return reached(path); }, 60s)) << "the request never came";
                drainEvents();
            }
            clock.advance(row.endsAt - 1ms);
            drainEvents();
            EXPECT_FALSE(task.isReady()) << "gave up before its limit";
            clock.advance(1ms);
            ASSERT_TRUE(spinUntil([&] { return task.isReady(); }, 60s)) << "went on past its limit";
        };
        {
            FakeClock clock;
            auto fetching = brief.fetchText(gw.httpsUrl(row.ip, "/fallback/plain.txt"));
            endsOnTheLimit(fetching, clock, "/fallback/plain.txt");
            EXPECT_EQ(takeFinished(fetching), std::nullopt);
        }
        {
            FakeClock clock;
            e.doh = gw.dohUrl(row.ip);
            auto resolving = brief.resolveViaDoh(e, u"gw-a.test"_s);
            endsOnTheLimit(resolving, clock, "/resolve");
            EXPECT_TRUE(takeFinished(resolving).isEmpty());
            const auto &error = brief.lastDohError();
            ASSERT_TRUE(error);
            EXPECT_EQ(error->phase, u"doh_unreachable"_s);
            EXPECT_EQ(gwErrCodeOf(*error), u"timeout"_s);
            ASSERT_TRUE(error->cause);
            EXPECT_EQ(error->cause->message, QString::fromLatin1(row.timedOut));
        }
    }
    // A head that comes, however late by the real clock, while the process
    // clock has not reached the limit, is read.
    gw.configure({{"slowMs", 250}});
    gw.clearRequests();
    FakeClock clock;
    auto fetching = brief.fetchText(gw.httpsUrl("127.0.0.4", "/fallback/plain.txt"));
    ASSERT_TRUE(spinUntil([&] { return reached("/fallback/plain.txt"); }, 60s));
    drainEvents();
    clock.advance(599ms);
    ASSERT_TRUE(spinUntil([&] { return fetching.isReady(); }, 60s));
    EXPECT_EQ(takeFinished(fetching), u"plain"_s);
}

// The system's store is parsed once a process: every caller gets the same
// certificates, not a parse of its own.
TEST(TrustedRootsTest, SystemRootsAreParsedOnceAndShared) {
    const QList<QSslCertificate> first = QCoro::waitFor(systemTrustedRoots());
    const QList<QSslCertificate> second = QCoro::waitFor(systemTrustedRoots());
    ASSERT_EQ(first.size(), second.size());
    for (qsizetype i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].handle(), second[i].handle()) << i;
}

// Without extra roots no list is set, so the TLS library looks the one root a
// chain needs up in the system's folders and the store is never held; a list
// of our own turns that look-up off, so with extra roots it holds the whole
// store beside them.
TEST(TrustedRootsTest, OnlyExtraRootsMakeARootListOfOurOwn) {
    const QList<QSslCertificate> system = QCoro::waitFor(systemTrustedRoots());
    ASSERT_FALSE(system.isEmpty());
    const QSslConfiguration plain = QCoro::waitFor(verifyingTlsConfiguration({}));
    EXPECT_TRUE(plain.caCertificates().isEmpty());
    EXPECT_EQ(plain.peerVerifyMode(), QSslSocket::VerifyPeer);

    const QSslCertificate extra = system.front();  // any certificate serves as the extra root
    const QSslConfiguration withExtra = QCoro::waitFor(verifyingTlsConfiguration({extra}));
    EXPECT_EQ(withExtra.caCertificates().size(), system.size() + 1);
    EXPECT_EQ(withExtra.caCertificates().back(), extra);
    EXPECT_EQ(withExtra.peerVerifyMode(), QSslSocket::VerifyPeer);
}

}  // namespace
