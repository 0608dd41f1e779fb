// Time to the first verified answer when 6 of 8 endpoint addresses blackhole,
// against the round trip of the fastest live address alone. Counters:
// direct_ms (live address alone), race_ms (the race) and overhead_ms (their
// difference, averaged per iteration). Two orders: a live address in the first
// batch (short connect limit, so the losers end soon), and the live addresses
// only after a first batch of blackholed ones, with the transport's real limits
// (the figure a user behind such a first batch waits).
#include "../../tests/client/antiblock/standin_gateway.h"
#include "common/antiblock/endpoint_pool.h"
#include "common/antiblock/gateway_client.h"
#include "common/antiblock/gateway_request_path.h"
#include "common/antiblock/transport.h"
#include "common/antiblock/log.h"
#include "common/clock.h"
#include "platform/preferences_store.h"
#include "support/memory_secure_storage.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QCoreApplication &app() {
    static int argc = 1;
    static char name[] = "antiblock_race_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

struct Rig {
    Rig(const QStringList &ips, int port, const QList<QSslCertificate> &ca, TransportLimits limits = shortLimits())
        : prefs(QString::fromStdString((dir.path() / "p.json").string())), transport(limits, ca),
          pool(transport, prefs), client(transport, pool, prefs, secrets) {
        nlohmann::ordered_json e{{"id", 1}, {"host", "gw-a.test"}, {"port", port}};
        e["ips"] = nlohmann::ordered_json::array();
        for (const auto &ip : ips) e["ips"].push_back(ip.toStdString());
        (void)pool.updateFrom({{"control", nlohmann::ordered_json::array({e})}}, {});
    }
    static TransportLimits shortLimits() {
        TransportLimits l;
        l.connectTimeout = 300ms;  // losers end soon, so they do not pile up between iterations
        l.exchangeTimeout = 2000ms;
        return l;
    }
    // Losers of won races still run; they end within the transport's limits.
    void settle() {
        const auto limits = transport.limits();
        const auto until = Clock::instance().monotonic() + limits.connectTimeout * 2 + limits.exchangeTimeout;
        while (pool.triesInFlight() > 0 && Clock::instance().monotonic() < until) QCoro::waitFor(QCoro::sleepFor(10ms));
    }
    double callMs(std::optional<int> fanout) {
        const auto start = Clock::instance().monotonic();
        auto task = client.requests().call(u"/ping"_s, false, nlohmann::ordered_json::object(), u"control"_s, fanout);
        const auto r = QCoro::waitFor(task);
        const double ms = double((Clock::instance().monotonic() - start).count());
        if (!r.ok() || r.value().code != 0) return -1;
        return ms;
    }
    pelko::testing::TempDir dir;
    PreferencesStore prefs;
    pelko::testing::MemorySecureStorage secrets;
    AntiblockTransport transport;
    EndpointPool pool;
    GatewayClient client;
};

StandInGateway &standIn() {
    nlohmann::json addresses = nlohmann::json::array();
    for (int i = 2; i <= 9; ++i)
        addresses.push_back({{"ip", "127.0.0." + std::to_string(i)}, {"mode", i <= 3 ? "ok" : "blackhole"}});
    static StandInGateway gw(nlohmann::json{{"dnsNames", {"gw-a.test"}}, {"addresses", addresses}});
    return gw;
}

void race(benchmark::State &state, QStringList order, std::optional<int> fanout,
          TransportLimits limits = Rig::shortLimits()) {
    app();
    setGwLogSink([](const QString &) {});
    StandInGateway &gw = standIn();
    if (!gw.ok()) {
        state.SkipWithError("stand-in gateway did not start");
        return;
    }
    Rig direct({u"127.0.0.2"_s}, gw.port(), gw.ca());
    Rig racing(order, gw.port(), gw.ca(), limits);
    double directTotal = 0, raceTotal = 0;
    for (auto _ : state) {
        const double d = direct.callMs(1);
        const double r = racing.callMs(fanout);
        if (d < 0 || r < 0) {
            state.SkipWithError("a call failed");
            break;
        }
        directTotal += d;
        raceTotal += r;
        state.SetIterationTime(r / 1000.0);
    }
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["direct_ms"] = directTotal / n;
    state.counters["race_ms"] = raceTotal / n;
    state.counters["overhead_ms"] = (raceTotal - directTotal) / n;
    racing.settle();
}

// The two live addresses sit among six blackholed ones; with the default
// fanout of 4 one live address is in the first batch.
void BM_RaceSixOfEightBlackholed(benchmark::State &state) {
    race(state,
         {u"127.0.0.4"_s, u"127.0.0.5"_s, u"127.0.0.6"_s, u"127.0.0.2"_s, u"127.0.0.7"_s, u"127.0.0.8"_s,
          u"127.0.0.3"_s, u"127.0.0.9"_s},
         std::nullopt);
}
BENCHMARK(BM_RaceSixOfEightBlackholed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// All eight raced at once.
void BM_RaceSixOfEightBlackholedFanout8(benchmark::State &state) {
    race(state,
         {u"127.0.0.4"_s, u"127.0.0.5"_s, u"127.0.0.6"_s, u"127.0.0.7"_s, u"127.0.0.8"_s, u"127.0.0.9"_s,
          u"127.0.0.2"_s, u"127.0.0.3"_s},
         8);
}
BENCHMARK(BM_RaceSixOfEightBlackholedFanout8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// The default fanout of 4 with the four first addresses blackholed: the live
// ones are only tried once that first batch has run into the real 10 s connect
// limit.
void BM_RaceLiveAfterABlackholedBatchRealLimits(benchmark::State &state) {
    race(state,
         {u"127.0.0.4"_s, u"127.0.0.5"_s, u"127.0.0.6"_s, u"127.0.0.7"_s, u"127.0.0.2"_s, u"127.0.0.8"_s,
          u"127.0.0.3"_s, u"127.0.0.9"_s},
         std::nullopt, TransportLimits{});
}
BENCHMARK(BM_RaceLiveAfterABlackholedBatchRealLimits)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
