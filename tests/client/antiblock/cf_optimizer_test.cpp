/*
 * Measures candidate CDN addresses against TLS listeners on loopback and checks which are picked,
 * stored and read back. A pick takes the given addresses together with the seeds and a sample
 * drawn from the ranges, probes them in batches, and returns up to four, fastest first, or seeds
 * when none answers. optimizeCloudflare feeds it from an EndpointPool and stores the result there,
 * where cfPrefStale judges its age. The last tests check the address arithmetic and the sampling
 * without any network.
 */
#include "common/antiblock/cf_optimizer.h"
#include "common/antiblock/endpoint_pool.h"
#include "common/antiblock/log.h"
#include "common/clock.h"
#include "platform/preferences_store.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/task_await.h"
#include "support/temp_home.h"
#include "tls_listeners.h"

#include <QSet>

#include <algorithm>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Makes ip(0, 21) into 127.0.0.21. Different last numbers give each listener its own address while
// all share one port.
QString ip(int a, int b) { return u"127.0.%1.%2"_s.arg(a).arg(b); }

// Both ends are included.
std::vector<std::string> loopbackRange(int a, int from, int to) {
    std::vector<std::string> out;
    for (int b = from; b <= to; ++b) out.push_back(ip(a, b).toStdString());
    return out;
}

class CfOptimizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink is global and writes into this fixture, so TearDown has to clear it before
        // `logs` is destroyed.
        setGwLogSink([this](const QString &m) { logs.append(m); });
    }
    void TearDown() override { setGwLogSink({}); }

    CfOptimizerSettings settings(const TlsListeners &l, QStringList seeds, std::chrono::milliseconds limit = 1500ms) {
        CfOptimizerSettings s;
        s.port = l.port();
        s.probeTimeout = limit;
        s.seeds = std::move(seeds);
        // Setting the ranges also keeps the random sample on loopback, so that no test probes a
        // public address.
        s.ranges = {u"127.0.9.0/29"_s};  // nothing listens there: refused at once
        s.extraRoots = l.ca();
        return s;
    }

    QStringList logs;
};

TEST_F(CfOptimizerTest, PicksTheFourFastestVerifiedListeners) {
    // The delays set the order: 21 at once, 23 after 200 ms, 22 after 450 and 24 after 750. The
    // steps are wide enough for the ranking to survive some noise in timing.
    TlsListeners l({"cf.test"}, loopbackRange(0, 20, 40));
    ASSERT_TRUE(l.addLive(ip(0, 21), 0ms)) << l.error().toStdString();
    ASSERT_TRUE(l.addLive(ip(0, 22), 450ms));
    ASSERT_TRUE(l.addLive(ip(0, 23), 200ms));
    ASSERT_TRUE(l.addLive(ip(0, 24), 750ms));
    ASSERT_TRUE(l.addLive(ip(0, 25), 2400ms));  // answers after the handshake limit
    ASSERT_TRUE(l.addSilent(ip(0, 26)));
    ASSERT_TRUE(l.addBlackhole(ip(0, 27)));
    ASSERT_TRUE(l.addLive(ip(0, 28), 0ms));  // fast, but never probed: not a candidate

    // Deliberately not in order of speed, so the sorted result cannot come from the input order.
    // Address 21 is reachable only through the seeds, 24 is in both lists and must appear once,
    // and nothing listens on 29 or 30.
    const QStringList candidates{ip(0, 25), ip(0, 24), ip(0, 26), ip(0, 22), ip(0, 27), ip(0, 30), ip(0, 23)};
    const CfOptimizer optimizer(settings(l, {ip(0, 21), ip(0, 24), ip(0, 29)}, 1500ms));
    const CfPick pick = QCoro::waitFor(optimizer.pick(candidates, u"cf.test"_s));
    EXPECT_TRUE(pick.measured);
    ASSERT_EQ(pick.ips.size(), 4);
    EXPECT_EQ(pick.ips, (QStringList{ip(0, 21), ip(0, 23), ip(0, 22), ip(0, 24)}));
    ASSERT_FALSE(logs.isEmpty());
    EXPECT_TRUE(logs.first().startsWith(u"CF pick: "_s)) << logs.first().toStdString();
    // The log shows only the first three characters of the server name, so "cf.test" becomes
    // "cf.***".
    EXPECT_TRUE(logs.first().contains(u"candidates, concurrency 16 TLS handshake(cf.***), measuring RTT…"_s))
        << logs.first().toStdString();
    EXPECT_TRUE(logs.last().startsWith(u"CF pick: selected 4, fastest "_s)) << logs.last().toStdString();
}

TEST_F(CfOptimizerTest, CertificateForAnotherNameDoesNotCount) {
    TlsListeners l({"cf.test"}, loopbackRange(0, 30, 32));
    ASSERT_TRUE(l.addLive(ip(0, 31)));
    // Five seeds without a listener: the fallback must return the first four, unmeasured and in
    // their given order.
    const QStringList seeds{ip(0, 40), ip(0, 41), ip(0, 42), ip(0, 43), ip(0, 44)};
    const CfOptimizer optimizer(settings(l, seeds, 800ms));
    // The listener is up and accepts the connection, but its certificate names cf.test. Checking
    // the name is what rules it out.
    const CfPick pick = QCoro::waitFor(optimizer.pick({ip(0, 31)}, u"other.test"_s));
    EXPECT_FALSE(pick.measured);
    EXPECT_EQ(pick.ips, seeds.mid(0, 4));
    EXPECT_EQ(logs.last(), u"CF pick: no reachable IP, falling back to seeds"_s);

    // Without a server name the same listener answers a plain TCP probe.
    const CfPick tcp = QCoro::waitFor(optimizer.pick({ip(0, 31)}, QString()));
    EXPECT_TRUE(tcp.measured);
    // One measured address is returned alone. Seeds do not fill up a short result.
    EXPECT_EQ(tcp.ips, QStringList{ip(0, 31)});
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const QString &m) {
        return m.endsWith(u"concurrency 16 TCP probe, measuring RTT…"_s);
    }));
}

TEST_F(CfOptimizerTest, ProbesOfABatchRunSideBySide) {
    // 40 addresses that accept TCP and never answer TLS: each probe takes two
    // limits. In batches of 16 that is three rounds, not forty.
    TlsListeners l({"cf.test"}, loopbackRange(1, 1, 40));
    QStringList silent;
    for (int b = 1; b <= 40; ++b) {
        ASSERT_TRUE(l.addSilent(ip(1, b))) << l.error().toStdString();
        silent.append(ip(1, b));
    }
    CfOptimizerSettings s = settings(l, {}, 300ms);
    // With no seeds and no ranges the candidates are exactly the 40 silent addresses, which the
    // count of rounds relies on.
    s.ranges.clear();
    const CfOptimizer optimizer(s);
    // The limits run on a held clock, moved one limit at a time once every
    // probe under way waits on one: each step ends every probe then waiting,
    // so the steps count the rounds, however slowly the machine connects.
    pelko::testing::FakeClock clock;
    // The held clock has to exist before the pick starts, so that the timers of the probes run on
    // it.
    auto picking = optimizer.pick(silent, u"cf.test"_s);
    int steps = 0;
    while (!picking.isReady()) {
        // This wait is in real time, since connecting to the sockets is real work. Only the probe
        // limits follow the held clock.
        ASSERT_TRUE(spinUntil([&] { return picking.isReady() || clock.activeTimers() > 0; }, 60s));
        // Lets the other probes of the batch reach their timers before the clock moves. A probe
        // that came late would need a step of its own and raise the count.
        drainEvents();
        if (picking.isReady()) break;
        clock.advance(300ms);
        drainEvents();
        ASSERT_LT(++steps, 100) << "the probes never end";
    }
    const CfPick pick = takeFinished(picking);
    // There are no seeds to fall back to, so the result is empty.
    EXPECT_TRUE(pick.ips.isEmpty());
    EXPECT_FALSE(pick.measured);
    // 16 at a time: three rounds at the least; in series 40 probes would take
    // forty steps or more.
    EXPECT_GE(steps, 3);
    // Batches of 16, 16 and 8 with two limits each make six steps. The bound leaves room for
    // probes that fall out of step, and is still far below forty.
    EXPECT_LE(steps, 8);
}

TEST_F(CfOptimizerTest, OptimizeStoresThePickForTheTablesCdnEndpoints) {
    // The certificate is for edge.test, which one cloudflare entry below gives as its host and the
    // other as its sni.
    TlsListeners l({"edge.test"}, loopbackRange(0, 50, 55));
    ASSERT_TRUE(l.addLive(ip(0, 51)));
    ASSERT_TRUE(l.addLive(ip(0, 52), 300ms));
    pelko::testing::TempDir dir;
    PreferencesStore prefs(QString::fromStdString((dir.path() / "prefs.json").string()));
    AntiblockTransport transport;
    EndpointPool pool(transport, prefs);
    // Address 53 belongs to the vps entry and has no listener. Address 51 is listed by both
    // cloudflare entries but must be stored once.
    nlohmann::ordered_json vps{
        {"id", 1}, {"provider", "vps"}, {"ips", {ip(0, 53).toStdString()}}, {"host", "vps.test"}};
    nlohmann::ordered_json cf{
        {"id", 2}, {"provider", "cloudflare"}, {"ips", {ip(0, 51).toStdString()}}, {"sni", ""}, {"host", "edge.test"}};
    nlohmann::ordered_json cf2{{"id", 3},
                               {"provider", "cloudflare"},
                               {"ips", {ip(0, 52).toStdString(), ip(0, 51).toStdString()}},
                               {"sni", "edge.test"},
                               {"host", "x.test"}};
    ASSERT_TRUE(pool.updateFrom({{"control", {vps, cf}}, {"sub", {cf2}}}, u"t"_s).ok());
    // Nothing has been stored yet, and a missing pick counts as stale.
    EXPECT_TRUE(cfPrefStale(pool));

    const auto result = QCoro::waitFor(optimizeCloudflare(pool, settings(l, {ip(0, 54)}, 1200ms)));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value().stored, 2);
    EXPECT_TRUE(result.value().measured);
    EXPECT_EQ(pool.cfPrefIps(), (QStringList{ip(0, 51), ip(0, 52)}));
    EXPECT_FALSE(cfPrefStale(pool));
    // The addresses of the vps endpoint were never candidates.
    EXPECT_TRUE(logs.first().startsWith(u"CF pick: "_s));
    const auto stored = nlohmann::json::parse(prefs.getString(u"gw_cf_pref_ips"_s).value_or(QString()).toStdString());
    EXPECT_EQ(stored["ips"], nlohmann::json({ip(0, 51).toStdString(), ip(0, 52).toStdString()}));
    // "at" is in milliseconds since the epoch. The minute of tolerance covers the time that passes
    // between storing and this check.
    EXPECT_NEAR(double(stored["at"].get<qint64>()), double(Clock::instance().now().toMSecsSinceEpoch()), 60'000.0);

    // A fresh pool reads the pick back.
    EndpointPool again(transport, prefs);
    // The second pool shares only the preferences with the first, so what it returns must have
    // been read from them.
    again.load();
    EXPECT_EQ(again.cfPrefIps(), pool.cfPrefIps());
    EXPECT_FALSE(cfPrefStale(again));
}

TEST_F(CfOptimizerTest, CandidatesThatAreNoAddressesAreSkippedUnresolved) {
    // "localhost" would resolve to a listener that answers the handshake; a
    // short form like "127.1" would too. Neither may reach a resolver.
    TlsListeners l({"cf.test"}, {"127.0.0.1", ip(0, 61).toStdString()});
    ASSERT_TRUE(l.addLive(u"127.0.0.1"_s)) << l.error().toStdString();
    ASSERT_TRUE(l.addLive(ip(0, 61)));
    // "localhost" is among the seeds as well as the candidates, because both lists go through the
    // same check.
    const CfOptimizer optimizer(settings(l, {u"localhost"_s, ip(0, 62)}, 1000ms));
    const CfPick pick = QCoro::waitFor(optimizer.pick({u"localhost"_s, u"127.1"_s, ip(0, 61)}, u"cf.test"_s));
    EXPECT_EQ(pick.ips, QStringList{ip(0, 61)});
    // The listeners count handshakes, so a name that was resolved and probed would show here even
    // if it were not picked.
    EXPECT_EQ(l.handshakes(), 1);
    // Skipped candidates are logged by their first four characters only.
    EXPECT_TRUE(logs.contains(u"CF pick: skipping candidate loca*** (not an IP address)"_s))
        << logs.join(u'\n').toStdString();
    EXPECT_TRUE(logs.contains(u"CF pick: skipping candidate 127.***"_s + u" (not an IP address)"_s));
}

TEST_F(CfOptimizerTest, AHostNameAmongTheCdnAddressesNeverBecomesARule) {
    TlsListeners l({"cf.test"}, {"127.0.0.1", ip(0, 63).toStdString()});
    ASSERT_TRUE(l.addLive(u"127.0.0.1"_s)) << l.error().toStdString();
    ASSERT_TRUE(l.addLive(ip(0, 63)));
    pelko::testing::TempDir dir;
    PreferencesStore prefs(QString::fromStdString((dir.path() / "prefs.json").string()));
    AntiblockTransport transport;
    EndpointPool pool(transport, prefs);
    nlohmann::ordered_json cf{
        {"id", 2}, {"provider", "cloudflare"}, {"ips", {"localhost", ip(0, 63).toStdString()}}, {"host", "cf.test"}};
    ASSERT_TRUE(pool.updateFrom({{"control", {cf}}}, u"t"_s).ok());
    // The seeds are empty, so the pick can only come from the addresses of the endpoint.
    const auto result = QCoro::waitFor(optimizeCloudflare(pool, settings(l, {}, 1000ms)));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(pool.cfPrefIps(), QStringList{ip(0, 63)});
    // The rules are built from the pool, so a host name that stayed in it could end up in one.
    for (const auto &rule : gatewayDirectRules(pool)) EXPECT_FALSE(rule.contains(u"localhost"_s)) << rule.toStdString();

    // A pick stored by an earlier build that still holds a host name.
    ASSERT_TRUE(prefs.setString(u"gw_cf_pref_ips"_s, uR"({"ips":["localhost","104.16.1.1"],"at":1})"_s));
    EndpointPool again(transport, prefs);
    again.load();
    EXPECT_EQ(again.cfPrefIps(), QStringList{u"104.16.1.1"_s});
}

TEST(CfPrefStale, SixHoursIsTheLimit) {
    pelko::testing::FakeClock clock;
    pelko::testing::TempDir dir;
    PreferencesStore prefs(QString::fromStdString((dir.path() / "prefs.json").string()));
    AntiblockTransport transport;
    EndpointPool pool(transport, prefs);
    EXPECT_TRUE(cfPrefStale(pool));
    // A row holds an age and whether it is stale. The negative age is a pick stored ten minutes in
    // the future, which counts as fresh.
    const std::pair<std::chrono::minutes, bool> rows[] = {
        {0min, false}, {5h + 59min, false}, {6h + 1min, true}, {-10min, false}};
    for (const auto &[age, stale] : rows) {
        // The age is subtracted from the held clock: 6 h 1 min stores a time 21,660 seconds ago.
        // With the clock held, no time passes between storing and checking.
        ASSERT_TRUE(pool.storeCfPref({u"1.2.3.4"_s}, clock.now().addSecs(-std::chrono::seconds(age).count())));
        EXPECT_EQ(cfPrefStale(pool), stale) << age.count();
    }
}

TEST(CfOptimizerMath, RandomInCidr) {
    // A fixed seed makes the draws the same in each run.
    QRandomGenerator rng(7);
    const auto lo = *CfOptimizer::_ipToInt(u"190.93.240.1"_s);
    const auto hi = *CfOptimizer::_ipToInt(u"190.93.255.255"_s);
    bool sawHigh = false;
    for (int i = 0; i < 4000; ++i) {
        const auto a = CfOptimizer::_randomInCidr(u"190.93.240.0/20"_s, rng);
        ASSERT_TRUE(a);
        const auto v = *CfOptimizer::_ipToInt(*a);
        EXPECT_GE(v, lo);
        EXPECT_LE(v, hi);
        // Shows that the draws reach the top of the range. About one in ten should fall in the
        // last 400 addresses, so 4000 draws would miss them only if the span were computed too
        // small.
        sawHigh = sawHigh || v > hi - 400;
    }
    EXPECT_TRUE(sawHigh);
    // A /32 has only its base address, and a /31 has one address besides the base. A prefix length
    // that is no number is treated like /32 and gives the base.
    const std::pair<const char *, const char *> fixed[] = {
        {"10.0.0.1/32", "10.0.0.1"}, {"10.0.0.0/31", "10.0.0.1"}, {"10.0.0.0/x", "10.0.0.0"}};
    for (const auto &[range, out] : fixed)
        EXPECT_EQ(CfOptimizer::_randomInCidr(QString::fromLatin1(range), rng), QString::fromLatin1(out)) << range;
    // These give no address at all: prefix lengths outside 0 to 32, an octet above 255, a missing
    // or second slash, and a base with three octets.
    for (const char *bad : {"10.0.0.0/33", "300.0.0.0/8", "10.0.0.0", "10.0.0/8", "10.0.0.0/8/1", "10.0.0.0/-1"})
        EXPECT_FALSE(CfOptimizer::_randomInCidr(QString::fromLatin1(bad), rng)) << bad;
    // The widest range has 2^32 addresses, a size that does not fit in 32 bits.
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(CfOptimizer::_randomInCidr(u"0.0.0.0/0"_s, rng));

    // The first octet is the highest byte, so comparing the numbers orders addresses as they are
    // written.
    EXPECT_EQ(CfOptimizer::_ipToInt(u"1.2.3.4"_s), 0x01020304u);
    EXPECT_EQ(CfOptimizer::_intToIp(0xc0a80101u), u"192.168.1.1"_s);
    // Three parts, an octet with too many digits, one above 255, an empty one, and letters.
    for (const char *bad : {"1.2.3", "01234.1.1.1", "1.2.3.256", "1..2.3", "a.b.c.d"})
        EXPECT_FALSE(CfOptimizer::_ipToInt(QString::fromLatin1(bad))) << bad;
}

TEST(CfOptimizerMath, SampleIsDistinctInRangeAndBounded) {
    QRandomGenerator rng(11);
    CfOptimizerSettings s;
    // The malformed range is passed over and the other two still fill the sample.
    s.ranges = {u"104.16.0.0/13"_s, u"190.93.240.0/20"_s, u"bogus"_s};
    const QStringList sample = CfOptimizer(s)._sample(rng);
    EXPECT_EQ(sample.size(), 60);
    EXPECT_EQ(QSet<QString>(sample.begin(), sample.end()).size(), 60);
    for (const auto &a : sample)
        EXPECT_TRUE(a.startsWith(u"104.1"_s) || a.startsWith(u"104.2"_s) || a.startsWith(u"190.93."_s))
            << a.toStdString();

    // A range with three drawable addresses: the draws stop at 480, three found.
    s.ranges = {u"10.1.1.0/30"_s};
    // The sample wants 60 distinct addresses and this range can never supply them, so without a
    // limit on the draws the loop would not end.
    const QStringList small = CfOptimizer(s)._sample(rng);
    EXPECT_EQ(QSet<QString>(small.begin(), small.end()), (QSet<QString>{u"10.1.1.1"_s, u"10.1.1.2"_s, u"10.1.1.3"_s}));
}

}  // namespace
