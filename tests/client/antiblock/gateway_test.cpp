#include "common/antiblock/crypto.h"
#include "common/antiblock/endpoint_pool.h"
#include "common/antiblock/gateway_client.h"
#include "common/antiblock/gateway_request_path.h"
#include "common/antiblock/gateway_session.h"
#include "common/antiblock/gateway_subscription.h"
#include "common/antiblock/transport.h"
#include "common/antiblock/gw_layer.h"
#include "common/antiblock/log.h"
#include "common/antiblock/signer.h"
#include "common/clock.h"
#include "common/network_overrides.h"
#include "platform/preferences_store.h"
#include "standin_gateway.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/memory_secure_storage.h"

#include <QTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The timer lives in the coroutine's frame until it fires, and waiting on this task keeps the
// event loop turning. It is a real Qt timer, so a fake clock does not hold it up.
QCoro::Task<void> pause(std::chrono::milliseconds ms) {
    QTimer t;
    t.setSingleShot(true);
    t.start(ms);
    co_await t;
}

nlohmann::json addresses(std::initializer_list<std::pair<const char *, const char *>> list) {
    auto arr = nlohmann::json::array();
    for (const auto &[ip, mode] : list) arr.push_back({{"ip", ip}, {"mode", mode}});
    return arr;
}

// A client wired to the stand-in: its own preferences file, an in-memory
// keychain, short transport limits and an endpoint table on loopback.
struct Client {
    // The reader is replaced before a test calls init(), so the install id comes from a fixed
    // machine id and not from the computer running the tests.
    Client(StandInGateway &gw, const pelko::testing::TempDir &dir)
        : prefs(QString::fromStdString((dir.path() / "shared_preferences.json").string())),
          transport(limits(), gw.ca()), pool(transport, prefs), client(transport, pool, prefs, secrets) {
        client.session().machineIdReader = [] { return std::optional<QString>(u"0123456789abcdef0123456789abcdef"_s); };
    }
    // The "slow" address takes 3000 ms to answer, well over the 800 ms allowed for an exchange, so
    // it always times out. The function is static because a test also uses these limits to move
    // its clock.
    static TransportLimits limits() {
        TransportLimits l;
        l.connectTimeout = 400ms;
        l.exchangeTimeout = 800ms;
        return l;
    }
    ~Client() {
        // Losers of won races still run; let them end before their owners go.
        for (int i = 0; i < 300 && pool.triesInFlight() > 0; ++i) QCoro::waitFor(pause(10ms));
    }
    // Replaces the whole table with one endpoint, listed under all three types so that any kind of
    // call finds it. Its id of 7 is what the tests look for in the log and in the last endpoint
    // used. No resolver is written unless one is given, and the pin has its own flag, so an empty
    // pin can be told from no pin.
    void table(int port, const QStringList &ips, std::optional<QString> doh = std::nullopt, bool pin = false,
               const QString &pinValue = {}) {
        nlohmann::ordered_json e;
        e["id"] = 7;
        e["host"] = "gw-a.test";
        auto arr = nlohmann::ordered_json::array();
        for (const auto &ip : ips) arr.push_back(ip.toStdString());
        e["ips"] = arr;
        e["port"] = port;
        if (doh) e["doh"] = doh->toStdString();
        if (pin) e["pin"] = pinValue.toStdString();
        nlohmann::ordered_json map;
        for (const char *type : {"control", "auth", "sub"}) map[type] = nlohmann::ordered_json::array({e});
        ASSERT_TRUE(pool.updateFrom(map, u"test"_s).ok());
    }
    // Blocks until the call ends. The fanout is how many addresses are tried at once: 1 goes
    // through the table strictly in order, which makes the attempts predictable, and leaving it
    // out uses the client's own choice.
    GwOutcome<GwResult> call(const char *path, bool isSigned, std::optional<int> fanout = std::nullopt) {
        return QCoro::waitFor(client.requests().call(QString::fromLatin1(path), isSigned,
                                                     nlohmann::ordered_json::object(), u"control"_s, fanout));
    }
    // On failure it records the error and returns an empty value, so the caller's checks fail in
    // their turn without reading a result that is not there.
    nlohmann::ordered_json guest() {
        auto r = QCoro::waitFor(client.guest());
        EXPECT_TRUE(r.ok());
        return r.ok() ? r.value() : nlohmann::ordered_json();
    }

    // The order of these fields matters: members are built from top to bottom, and the later ones
    // are constructed from the earlier ones. They are destroyed in reverse, so the client goes
    // first and the preferences last.
    PreferencesStore prefs;
    pelko::testing::MemorySecureStorage secrets;
    AntiblockTransport transport;
    EndpointPool pool;
    GatewayClient client;
};

class GatewayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gw.ok()) << gw.error();
        setGwLogSink([this](const QString &m) { logs.append(m); });
    }
    // The sink refers to this fixture's log list and must not outlive it.
    void TearDown() override { setGwLogSink({}); }
    QString ip(int last) const { return u"127.0.0."_s + QString::number(last); }

    StandInGateway gw{nlohmann::json{
        {"dnsNames", {"gw-a.test"}},
        {"addresses", addresses({{"127.0.0.2", "ok"},
                                 {"127.0.0.3", "blackhole"},
                                 {"127.0.0.4", "blackhole"},
                                 {"127.0.0.5", "tls_fail"},
                                 {"127.0.0.6", "decoy"},
                                 {"127.0.0.7", "bad_sig"},
                                 {"127.0.0.8", "slow"},
                                 {"127.0.0.10", "ok"},
                                 {"127.0.0.11", "blackhole"},
                                 {"127.0.0.12", "blackhole"},
                                 {"127.0.0.13", "blackhole"},
                                 {"127.0.0.14", "blackhole"},
                                 {"127.0.0.15", "blackhole"},
                                 {"127.0.0.16", "tls_stall"},
                                 {"127.0.0.17", "not_json"},
                                 {"127.0.0.18", "not_object"},
                                 {"127.0.0.19", "upper_sig"},
                                 {"127.0.0.20", "no_sig"},
                                 {"127.0.0.21", "doh_garbage"}})},
        {"slowMs", 3000},
        {"doh", {{"gw-a.test", {"127.0.0.10"}}, {"empty.test", nlohmann::json::array()}}},
        {"endpoints", {{"control", {{{"id", 42}, {"host", "gw-a.test"}, {"ips", {"127.0.0.2"}}, {"port", 1}}}}}},
        {"listVersion", "v9"}}};
    pelko::testing::TempDir dir;
    QStringList logs;
};

TEST_F(GatewayTest, SignedRoundTripsOnSeveralAddresses) {
    Client c(gw, dir);
    ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());
    c.table(gw.port(), {ip(2), ip(10)});
    const auto unsignedCall = c.call("/ping", false, 1);
    ASSERT_TRUE(unsignedCall.ok()) << unsignedCall.error().toString().toStdString();
    EXPECT_EQ(unsignedCall.value().code, 0);

    const auto signIn = c.guest();
    EXPECT_EQ(signIn["success"], true);
    EXPECT_EQ(signIn["fresh"], true);
    ASSERT_TRUE(c.client.hasSession());
    // The sign-in answer's endpoint list replaced the table (its port is unusable
    // here, so put ours back).
    EXPECT_EQ(c.pool.listVersion(), u"v9"_s);
    c.table(gw.port(), {ip(10), ip(2)});

    const auto signedCall = c.call("/ping", true, 1);
    ASSERT_TRUE(signedCall.ok());
    EXPECT_EQ(signedCall.value().code, 0);
    EXPECT_EQ(signedCall.value().data->at("uid"), c.client.uid());
    EXPECT_EQ(c.client.lastEndpointId(), 7);

    const auto reqs = gw.requests();
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[2]["ip"], "127.0.0.10");
    EXPECT_EQ(reqs[2]["verdict"], "ok");
    std::vector<std::string> names;
    for (const auto &h : reqs[2]["headers"]) names.push_back(h[0]);
    // The order of the headers is part of what is checked, not only their presence.
    EXPECT_EQ(names, (std::vector<std::string>{"host", "content-type", "x-app-id", "x-app-ver", "x-app-build", "x-plat",
                                               "x-proto", "x-ts", "x-nonce", "x-uid", "x-sign", "x-install-id",
                                               "content-length", "connection", "accept"}));
    // Index 11 is x-install-id in the list above.
    EXPECT_EQ(reqs[2]["headers"][11][1], c.client.installId().toStdString());
    // The install id is the first 32 hex digits of a hash over a fixed prefix and the machine id,
    // so the same computer gets the same id even with new preferences.
    EXPECT_EQ(c.client.installId(),
              GatewayCrypto::sha256Hex("pelko-install:0123456789abcdef0123456789abcdef").left(32));
}

// A client renews a guest session that has no e-mail: the same computer
// asking again is the guest it already is, its keys still sign; another
// computer is a new guest.
TEST_F(GatewayTest, AGuestAskingAgainIsTheSameGuestAndAnotherComputerIsNot) {
    Client c(gw, dir);
    ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());
    c.table(gw.port(), {ip(2)});
    const auto first = c.guest();
    ASSERT_EQ(first["fresh"], true);
    const qint64 uid = c.client.uid();
    // The secret is kept to show that the second sign-in hands out the same one and does not
    // replace it with a new key.
    const QString hmac = c.secrets.entries().value(u"gw_hmac_secret"_s);
    c.table(gw.port(), {ip(2)});

    const auto again = c.guest();
    EXPECT_EQ(again["success"], true);
    EXPECT_EQ(again["fresh"], false);
    EXPECT_EQ(c.client.uid(), uid);
    EXPECT_EQ(c.secrets.entries().value(u"gw_hmac_secret"_s), hmac);
    c.table(gw.port(), {ip(2)});
    const auto signedCall = c.call("/ping", true, 1);
    ASSERT_TRUE(signedCall.ok()) << signedCall.error().toString().toStdString();
    EXPECT_EQ(signedCall.value().code, 0);

    // A directory of its own keeps the second client from reading the first one's preferences;
    // with those it could pass for the same computer.
    pelko::testing::TempDir otherDir;
    Client other(gw, otherDir);
    // This takes the place of the reader set by the constructor and has to come before init().
    other.client.session().machineIdReader = [] { return std::optional<QString>(u"another computer"_s); };
    ASSERT_TRUE(QCoro::waitFor(other.client.init()).ok());
    other.table(gw.port(), {ip(2)});
    const auto elsewhere = other.guest();
    EXPECT_EQ(elsewhere["fresh"], true);
    EXPECT_NE(other.client.uid(), uid);
}

TEST_F(GatewayTest, MissingSigningKeyFailsBeforeAnyTraffic) {
    Client c(gw, dir);
    // The address works, so the failure can only come from the missing key. That no request was
    // recorded shows the check is made before anything is sent.
    c.table(gw.port(), {ip(2)});
    const auto r = c.call("/ping", true);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().toString(), u"GatewayError: missing signing key"_s);
    EXPECT_EQ(gwErrCodeOf(r.error()), u"gateway_error"_s);
    EXPECT_EQ(gw.requests().size(), 0u);
}

// The limits run on a held clock (its wall time now's, or the stand-in
// refuses stale requests): the blackholes wait on it for ever, the winner
// answers in real time, however slowly, and the call returns while they wait.
TEST_F(GatewayTest, FirstSuccessWinsWhileBlackholesAreStillConnecting) {
    pelko::testing::FakeClock clock(QDateTime::currentDateTimeUtc());
    Client c(gw, dir);
    // The working address is last. All four must be dialled together for it to answer while the
    // held clock keeps the other three waiting.
    c.table(gw.port(), {ip(3), ip(4), ip(11), ip(2)});
    const auto start = Clock::instance().monotonic();
    const auto r = c.call("/ping", false);
    const auto took = Clock::instance().monotonic() - start;
    ASSERT_TRUE(r.ok());
    EXPECT_LT(took, Client::limits().connectTimeout);  // no waiting for the losers
    EXPECT_GT(c.pool.triesInFlight(), 0);              // they are not cancelled
    // The losers end at their limit, before the clock goes.
    clock.advance(Client::limits().connectTimeout);
    EXPECT_TRUE(spinUntil([&] { return c.pool.triesInFlight() == 0; }, 60s));
    EXPECT_TRUE(logs.contains(u"request control: 1 endpoints / 4 IPs (concurrency 4)"_s))
        << logs.join(u'\n').toStdString();
    EXPECT_TRUE(logs.contains(u"✅ control ok → vps#7 127.0.*.*:"_s + QString::number(gw.port())));
    // Addresses are masked in the log: the last two parts become stars, and no line may show one
    // in full.
    for (const auto &line : logs) EXPECT_FALSE(line.contains(u"127.0.0."_s)) << line.toStdString();
}

TEST_F(GatewayTest, LaterBatchAnswersAfterABlackholedBatch) {
    Client c(gw, dir);
    // With a fanout of 2 the first batch is the two blackholes and the second is the working
    // address alone, so an answer proves that a failed batch leads on to the next.
    c.table(gw.port(), {ip(3), ip(4), ip(2)});
    const auto r = c.call("/ping", false, 2);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(c.pool.usage().value(u"control"_s).ip, ip(2));
}

// One address at a time keeps the attempts in table order, so the expected list can be read beside
// the addresses. It goes from refused (error 111 on Linux) and silent, through a failed handshake,
// to answers that do not verify and one that comes too late.
TEST_F(GatewayTest, EveryFaultModeBecomesAnAttemptWithItsLayerAndCode) {
    Client c(gw, dir);
    c.table(gw.port(), {ip(9), ip(3), ip(5), ip(6), ip(7), ip(8)});
    GwError seen;
    // The hook is static and this one holds a reference to a local, so it is taken out as soon as
    // the call is over.
    EndpointPool::unreachableHook() = [&](const GwError &e) { seen = e; };
    const auto r = c.call("/ping", false, 1);
    EndpointPool::unreachableHook() = nullptr;
    ASSERT_FALSE(r.ok());
    ASSERT_EQ(r.error().kind, GwError::Kind::unreachable);
    EXPECT_EQ(seen.message, r.error().message);
    QStringList got;
    for (const auto &a : r.error().attempts) got.append(gwLayerName(a.layer) + u'/' + a.err);
    EXPECT_EQ(got, (QStringList{u"tcp/socket_111"_s, u"tcp/timeout"_s, u"tls/tls_handshake"_s,
                                u"verify/decoy_response"_s, u"verify/bad_signature"_s, u"http/timeout"_s}));
    EXPECT_EQ(r.error().message, u"all endpoints failed for control (6 attempts)"_s);
    EXPECT_EQ(r.error().attempts[0].ip, u"127.0.*.*"_s);
    // The six attempts give two at tcp, two at verify and one each at tls and http. The tie goes
    // to the earlier layer, tcp.
    EXPECT_EQ(classifyGwLayer(r.error()), GwLayer::tcp);
    // Of the six errors, "timeout" is the only one that occurs twice.
    EXPECT_EQ(gwErrCodeOf(r.error()), u"timeout"_s);
    EXPECT_TRUE(logs.last().startsWith(u"all endpoints failed control (6 attempts, dominant layer=tcp): "_s));
}

// Answers that reach the client but are no verified envelope, and a server
// that never finishes the handshake: each is one failed try, and the race goes
// on to the next address.
TEST_F(GatewayTest, UnverifiedOrMalformedAnswersAreFailedTries) {
    Client c(gw, dir);
    c.table(gw.port(), {ip(16), ip(17), ip(18), ip(19), ip(20)});
    const auto r = c.call("/ping", false, 1);
    ASSERT_FALSE(r.ok());
    QStringList got;
    for (const auto &a : r.error().attempts) got.append(gwLayerName(a.layer) + u'/' + a.err);
    // The stalled handshake is a timeout at the tls layer, while a blackholed address times out at
    // tcp: the layer shows how far the try got.
    EXPECT_EQ(got, (QStringList{u"tls/timeout"_s, u"http/bad_format"_s, u"http/bad_envelope"_s,
                                u"verify/bad_signature"_s, u"verify/bad_signature"_s}));
    EXPECT_EQ(classifyGwLayer(r.error()), GwLayer::http);  // two http, two verify: the earlier layer

    // The same bad answers now stand before a working address, and the call succeeds with none of
    // them reported to the caller.
    c.table(gw.port(), {ip(17), ip(18), ip(19), ip(20), ip(2)});
    const auto answered = c.call("/ping", false, 1);
    ASSERT_TRUE(answered.ok()) << answered.error().toString().toStdString();
    EXPECT_EQ(answered.value().code, 0);
    EXPECT_EQ(c.pool.usage().value(u"control"_s).ip, ip(2));
}

// Both calls go to the same address, so the pin is the only difference between them.
TEST_F(GatewayTest, PinMatchPassesAndMismatchIsATlsAttempt) {
    Client c(gw, dir);
    c.table(gw.port(), {ip(2)}, std::nullopt, true, gw.pin());
    EXPECT_TRUE(c.call("/ping", false).ok());
    c.table(gw.port(), {ip(2)}, std::nullopt, true, gw.wrongPin());
    const auto r = c.call("/ping", false);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().attempts[0].err, u"cert_rejected"_s);
}

// The table gives a resolver and no addresses, so the call can succeed only through DoH; the
// address used is the resolver's 127.0.0.10.
TEST_F(GatewayTest, DohLegFindsAddressesWhenTheTableHasNone) {
    Client c(gw, dir);
    c.table(gw.port(), {}, gw.dohUrl());
    const auto r = c.call("/ping", false);
    ASSERT_TRUE(r.ok()) << r.error().toString().toStdString();
    EXPECT_EQ(c.pool.usage().value(u"control"_s).ip, ip(10));

    // A resolver that knows no address adds one "doh" attempt.
    nlohmann::ordered_json e{{"host", "empty.test"}, {"doh", gw.dohUrl().toStdString()}, {"port", gw.port()}};
    ASSERT_TRUE(c.pool.updateFrom({{"control", nlohmann::ordered_json::array({e})}}, {}).ok());
    const auto empty = c.call("/ping", false);
    ASSERT_FALSE(empty.ok());
    ASSERT_EQ(empty.error().attempts.size(), 1);
    EXPECT_EQ(empty.error().attempts[0].ip, u"doh"_s);
    EXPECT_EQ(empty.error().attempts[0].layer, GwLayer::dns);
    EXPECT_EQ(empty.error().attempts[0].err, u"bad_format"_s);

    // So does a resolver whose answer is no JSON at all.
    e["doh"] = gw.dohUrl("127.0.0.21").toStdString();
    // The host goes back to one the resolvers know, so the fault lies in the form of the answer
    // and not in the name.
    e["host"] = "gw-a.test";
    ASSERT_TRUE(c.pool.updateFrom({{"control", nlohmann::ordered_json::array({e})}}, {}).ok());
    const auto garbage = c.call("/ping", false);
    ASSERT_FALSE(garbage.ok());
    ASSERT_EQ(garbage.error().attempts.size(), 1);
    EXPECT_EQ(garbage.error().attempts[0].ip, u"doh"_s);
    EXPECT_EQ(garbage.error().attempts[0].layer, GwLayer::dns);
    EXPECT_EQ(garbage.error().attempts[0].err, u"bad_format"_s);
}

TEST_F(GatewayTest, AtMostTwelveAttemptsAreRecorded) {
    Client c(gw, dir);
    QStringList refused;
    // Twenty addresses, .30 to .49, with nobody listening: more than the twelve attempts an error
    // may hold. The count in the message follows the recorded attempts and not the length of the
    // table.
    for (int i = 30; i < 50; ++i) refused.append(ip(i));
    c.table(gw.port(), refused);
    const auto r = c.call("/ping", false);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().attempts.size(), 12);
    EXPECT_EQ(r.error().message, u"all endpoints failed for control (12 attempts)"_s);
}

TEST_F(GatewayTest, OverallDeadlineSkipsTheRemainingBatchesAndTheDohLeg) {
    Client c(gw, dir);
    // The deadline is shorter than the 400 ms a blackholed connect takes, so it has passed by the
    // time the first batch ends. The second blackhole and the working address are then skipped.
    // The resolver would have led to an address that answers, so the failure shows that its turn
    // was skipped as well.
    c.pool.raceDeadline = 100ms;
    c.table(gw.port(), {ip(3), ip(4), ip(2)}, gw.dohUrl());
    const auto r = c.call("/ping", false, 1);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().attempts.size(), 1);
    EXPECT_TRUE(logs.contains(u"control overall timeout, skipping remaining 2 IPs"_s));
}

TEST_F(GatewayTest, ClockSkewIsRetriedOnceWithTheLearntOffset) {
    gw.configure({{"skewMs", 600000}});
    Client c(gw, dir);
    c.table(gw.port(), {ip(2)});
    const auto r = c.call("/ping", false);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().code, 0);
    // The margin of 5 s allows for the time the exchange itself takes.
    EXPECT_NEAR(double(c.client.requests().clockOffsetMs()), 600000.0, 5000.0);
    const auto reqs = gw.requests();
    // Exactly two requests: the refused one and a single retry made with the corrected time.
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0]["verdict"], "stale");
    EXPECT_EQ(reqs[1]["verdict"], "ok");
    EXPECT_TRUE(logs.contains(u"clock skew rejected by gateway; local offset synced to "_s +
                              QString::number(c.client.requests().clockOffsetMs()) + u"ms, retrying once"_s) ||
                std::any_of(logs.begin(), logs.end(), [](const QString &l) { return l.startsWith(u"clock skew"_s); }));
}

TEST_F(GatewayTest, DeviceRevokedHookOnlyForSignedCalls) {
    Client c(gw, dir);
    c.table(gw.port(), {ip(2)});
    // A signed call needs a session, so the guest sign-in comes first, while the address still
    // answers normally.
    c.guest();
    c.table(gw.port(), {ip(2)});
    int revoked = 0;
    c.client.requests().deviceRevokedHook = [&] {
        // The count goes up before the throw, so a swallowed exception still leaves proof that the
        // hook ran.
        ++revoked;
        throw std::runtime_error("hook failure is swallowed");
    };
    gw.configure({{"modes", {{"127.0.0.2", {{"mode", "code"}, {"code", 4002}}}}}});
    const auto unsignedCall = c.call("/ping", false);
    ASSERT_TRUE(unsignedCall.ok());
    // The same code comes back to the caller in both cases; only the signed call sets off the
    // hook.
    EXPECT_EQ(unsignedCall.value().code, 4002);
    EXPECT_EQ(revoked, 0);
    const auto signedCall = c.call("/ping", true);
    ASSERT_TRUE(signedCall.ok());
    EXPECT_EQ(signedCall.value().code, 4002);
    EXPECT_EQ(revoked, 1);
}

TEST_F(GatewayTest, RegionRefusalIsStoredUnderItsEpochAndReported) {
    Client c(gw, dir);
    c.table(gw.port(), {ip(2)});
    // The answer is made to need tidying: the country is in lower case and the recheck time of 5 s
    // is too short. The decision must come out as "XX" and 60 s.
    gw.configure({{"modes", {{"127.0.0.2", {{"mode", "code"}, {"code", 45101}}}}},
                  {"regionData",
                   {{"verdict", "deny"},
                    {"observed_country", "xx"},
                    {"recheck_after_s", 5},
                    {"checked_at_ms", Clock::instance().now().toMSecsSinceEpoch()}}}});
    std::optional<RegionAccessDecision> reported;
    c.client.requests().regionUnavailableHook = [&](const RegionAccessDecision &d) { reported = d; };
    // The epoch is taken before the call because the decision is stored under it.
    const QString epoch = c.client.requests().networkEpoch();
    const auto r = c.call("/ping", false);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().code, 45101);
    ASSERT_TRUE(reported);
    EXPECT_TRUE(reported->denied());
    EXPECT_EQ(reported->observedCountry, u"XX"_s);
    EXPECT_EQ(reported->recheckAfterS, 60);
    // A new store over the same preferences shows that the decision was written there and not just
    // passed to the hook. Under another epoch it must not be found.
    RegionAccessStore store(c.prefs);
    EXPECT_EQ(store.load(epoch), reported);
    EXPECT_FALSE(store.load(u"another-epoch"_s));

    // Data that is no decision: the default deny with its evidence.
    gw.configure({{"regionData", "nonsense"}});
    // Cleared so that the first report cannot be taken for the second.
    reported.reset();
    ASSERT_TRUE(c.call("/ping", false).ok());
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->evidence, QStringList{u"signed_region_unavailable"_s});
    EXPECT_EQ(reported->source, u"signed_business_response"_s);
    // With no usable data the recheck time is the default 300 s.
    EXPECT_EQ(reported->recheckAfterS, 300);
}

TEST_F(GatewayTest, RegionRefusalAfterTheEpochRotatedIsStale) {
    gw.configure({{"modes", {{"127.0.0.8", {{"mode", "code"}, {"code", 45101}}}}}});
    Client c(gw, dir);
    c.table(gw.port(), {ip(8)});
    bool reported = false;
    c.client.requests().regionUnavailableHook = [&](const RegionAccessDecision &) { reported = true; };
    // The task runs until it first has to wait and cannot finish until the event loop turns. The
    // epoch is therefore changed in the middle of the call each time, with no race against the
    // answer.
    auto task = c.client.requests().call(u"/ping"_s, false, nlohmann::ordered_json::object(), u"control"_s);
    c.client.requests().invalidateRegionContext();  // the network changed while the call was under way
    const auto r = QCoro::waitFor(std::move(task));
    ASSERT_TRUE(r.ok());
    // The refusal belongs to a network the client has left, so the caller gets -1 in its place and
    // nothing is reported or stored.
    EXPECT_EQ(r.value().code, -1);
    EXPECT_EQ(r.value().msg, u"stale region response"_s);
    EXPECT_FALSE(reported);
    EXPECT_FALSE(c.prefs.contains(u"gw_region_access_v1"_s));
}

TEST_F(GatewayTest, SessionSurvivesARestart) {
    pelko::testing::MemorySecureStorage keep;
    qint64 uid = 0;
    {
        Client c(gw, dir);
        c.table(gw.port(), {ip(2)});
        c.guest();
        uid = c.client.uid();
        // The keychain is only in memory, so its entries have to be carried over by hand.
        keep.entries() = c.secrets.entries();
        EXPECT_TRUE(c.client.isGuestSession());
    }
    Client again(gw, dir);
    again.secrets.entries() = keep.entries();
    ASSERT_TRUE(QCoro::waitFor(again.client.init()).ok());
    ASSERT_TRUE(again.client.hasSession());
    EXPECT_EQ(again.client.uid(), uid);
    again.table(gw.port(), {ip(2)});
    const auto r = again.call("/ping", true);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().code, 0);

    QCoro::waitFor(again.client.logout());
    EXPECT_FALSE(again.client.hasSession());
    EXPECT_FALSE(again.prefs.contains(u"gw_uid"_s));
    EXPECT_TRUE(again.secrets.entries().isEmpty());
    // Signing out removes the user and the keys but keeps the install id, which belongs to the
    // computer and not to the session.
    EXPECT_TRUE(again.prefs.contains(u"gw_install_id"_s));
}

TEST_F(GatewayTest, PartlyStoredSessionStartsSignedOutAndIsCleared) {
    {
        // Written through a store that is gone before the first client opens the same file.
        PreferencesStore prefs(QString::fromStdString((dir.path() / "shared_preferences.json").string()));
        ASSERT_TRUE(prefs.setInt(u"gw_uid"_s, 1234));
        ASSERT_TRUE(prefs.setString(u"gw_email"_s, u"a@b.c"_s));
    }
    // Two ways for a session to be incomplete: the HMAC secret is missing, or it is "%%%", which
    // is not Base64.
    for (const auto &[aes, hmac] :
         std::vector<std::pair<QString, QString>>{{u"QUJD"_s, QString()}, {u"QUJD"_s, u"%%%"_s}}) {
        Client c(gw, dir);
        // The first round's init() removes the user id, so it is set again for the second.
        ASSERT_TRUE(c.prefs.setInt(u"gw_uid"_s, 1234));
        c.secrets.entries().insert(u"gw_aes_key"_s, aes);
        if (!hmac.isEmpty()) c.secrets.entries().insert(u"gw_hmac_secret"_s, hmac);
        // A broken session is no error at start: init() succeeds, clears what is left and goes on
        // signed out.
        ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());
        EXPECT_FALSE(c.client.hasSession());
        EXPECT_EQ(c.client.uid(), 0);
        EXPECT_FALSE(c.prefs.contains(u"gw_uid"_s));
        EXPECT_TRUE(c.secrets.entries().isEmpty());
        // Unsigned calls work; signed ones say why they cannot.
        c.table(gw.port(), {ip(2)});
        EXPECT_TRUE(c.call("/ping", false).ok());
        EXPECT_EQ(c.call("/ping", true).error().message, u"missing signing key"_s);
    }
}

TEST_F(GatewayTest, FailedPersistTakesBackWhatItWroteAndLeavesNoSession) {
    Client c(gw, dir);
    c.table(gw.port(), {ip(2)});
    c.secrets.failWritesAfter(1);  // the AES key is written, the HMAC secret is not
    const QString epoch = c.client.requests().networkEpoch();
    const auto r = c.guest();
    EXPECT_EQ(r["success"], false);
    EXPECT_EQ(r["code"], -1001);
    EXPECT_EQ(r["message"], "访客开通失败: 本地存储不可用");
    EXPECT_FALSE(c.client.hasSession());
    // The epoch has changed although no session came of it, so answers tied to the old one count
    // as stale.
    EXPECT_NE(c.client.requests().networkEpoch(), epoch);
    EXPECT_FALSE(c.prefs.contains(u"gw_uid"_s));
    EXPECT_TRUE(c.secrets.entries().isEmpty());

    // Now no write succeeds at all, so the sign-in fails with nothing to take back.
    c.secrets.setUnusable(true);
    const auto locked = c.guest();
    EXPECT_EQ(locked["code"], -1001);
    EXPECT_FALSE(c.prefs.contains(u"gw_uid"_s));
}

TEST_F(GatewayTest, NewSessionDropsTheSubscriptionCache) {
    Client c(gw, dir);
    c.table(gw.port(), {ip(2)});
    c.guest();
    c.table(gw.port(), {ip(2)});
    // The cache must be filled first, or its being empty after the second sign-in would prove
    // nothing.
    ASSERT_TRUE(QCoro::waitFor(c.client.fetchSubscription()).ok());
    ASSERT_TRUE(c.client.subscription().cached().has_value());
    c.guest();
    EXPECT_TRUE(c.client.hasSession());
    EXPECT_FALSE(c.client.subscription().cached().has_value());
}

TEST_F(GatewayTest, SignInAnswersWithoutUsableKeysAreRefused) {
    Client c(gw, dir);
    c.table(gw.port(), {ip(2)});
    const auto run = [&](nlohmann::json answer) {
        gw.configure({{"answers", {{"/login", answer}}}});
        const auto r = QCoro::waitFor(c.client.login(u"a@b.test"_s, u"pw"_s));
        EXPECT_TRUE(r.ok());
        return r.ok() ? r.value() : nlohmann::ordered_json();
    };
    // Wraps the data in an answer with code 0, so what is refused below is the data and not the
    // code.
    const auto data = [&](nlohmann::json d) { return nlohmann::json{{"code", 0}, {"data", d}}; };
    // Refused in turn: a user id of 0, a secret that is a number, and data that is not an object.
    EXPECT_EQ(run(data({{"uid", 0}, {"aes_key", "QUJD"}, {"hmac_secret", "QUJD"}}))["message"], "登录失败: 响应异常");
    EXPECT_EQ(run(data({{"uid", 5}, {"aes_key", "QUJD"}, {"hmac_secret", 3}}))["message"], "登录失败: 响应异常");
    EXPECT_EQ(run(data("text"))["message"], "登录失败: 响应异常");
    EXPECT_FALSE(c.client.hasSession());
    // A whole number written as 12.0 is taken as 12, but the text "true" is not a boolean and
    // counts as false.
    const auto ok = run(data({{"uid", 12.0}, {"aes_key", "QUJD"}, {"hmac_secret", "QUJD"}, {"fresh", "true"}}));
    EXPECT_EQ(ok["success"], true);
    EXPECT_EQ(ok["uid"], 12);
    EXPECT_EQ(ok["fresh"], false);
    EXPECT_EQ(c.client.uid(), 12);
    const auto refused = run({{"code", 4010}, {"msg", ""}});
    EXPECT_EQ(refused["code"], 4010);
    EXPECT_EQ(refused["message"], "登录失败");
}

}  // namespace

namespace {

// The call returns the sealed envelope as it came; opening it is a separate step with the
// session's AES key, so this checks both the key from the sign-in and the envelope's parts.
TEST_F(GatewayTest, SealedSubscriptionOpensWithTheSessionKeyAndUnknownOpsAreRefused) {
    gw.configure({{"subscriptionYaml", "proxies:\n  - name: a\n"}});
    Client c(gw, dir);
    c.table(gw.port(), {ip(2)});
    c.guest();
    // The sign-in has replaced the table, and the subscribe call uses the "sub" type, which
    // table() fills as well.
    c.table(gw.port(), {ip(2)});
    const auto r =
        QCoro::waitFor(c.client.requests().call(u"/subscribe"_s, true, nlohmann::ordered_json::object(), u"sub"_s, 1));
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.value().code, 0);
    // A reference into the result, which has to stay alive while the parts are read.
    const auto &env = *r.value().data;
    const auto text = [&](const char *k) { return QString::fromStdString(env[k].get<std::string>()); };
    const auto opened =
        GatewayCrypto::openSubscription(text("aad"), *c.client.session().aesKey(), text("ct"), text("iv"), text("tag"));
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(opened.value(), u"proxies:\n  - name: a\n"_s);

    const auto unknown = c.call("/no-such-op", true);
    // An operation the gateway does not know still brings a verified answer, so the call is ok and
    // the refusal is in its code.
    ASSERT_TRUE(unknown.ok());
    EXPECT_EQ(unknown.value().code, 4040);
    EXPECT_EQ(gw.requests().back()["verdict"], "unknown_op");
}

}  // namespace

namespace {

// A client started with the override file the stand-in writes dials nothing
// else: every key the file may hold is there, and the file passes the check
// the program's start makes.
TEST(StandInClientOverrides, NameTheStandInForEveryTarget) {
    StandInGateway gw({{"dnsNames", {"gw-a.test"}}, {"addresses", addresses({{"127.0.0.2", "ok"}})}});
    ASSERT_TRUE(gw.ok()) << gw.error();
    const std::string text = gw.dir().read("client-overrides.json");
    const Result<NetworkOverrides> overrides = NetworkOverrides::parse(QByteArray::fromStdString(text));
    ASSERT_TRUE(overrides.ok()) << overrides.error().toStdString();
    const nlohmann::json file = nlohmann::json::parse(text);
    for (const NetworkOverrides::Key &key : NetworkOverrides::keys()) EXPECT_TRUE(file.contains(key.name)) << key.name;
    EXPECT_EQ(overrides->text("hostA1"), u"gw-a.test"_s);
    EXPECT_EQ(overrides->text("addrE"), u"127.0.0.2"_s);
    EXPECT_EQ(overrides->port("builtinPort"), gw.port());
    EXPECT_EQ(overrides->text("resolverR1"), gw.dohUrl());
    const QString admin = u"http://127.0.0.1:"_s + QString::number(gw.adminPort());
    // The prefix is tested for every URL in the three lists; one that led elsewhere would let a
    // client under test reach a real host.
    for (const QStringList &list :
         {*overrides->list("ipCheckUrls"), *overrides->list("probeTargetUrls"), *overrides->list("connCheckUrls")})
        for (const QString &url : list) EXPECT_TRUE(url.startsWith(admin)) << url.toStdString();
}

}  // namespace
