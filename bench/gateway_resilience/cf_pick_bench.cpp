// Wall time of one CDN address pick over 60 loopback candidates of which 30
// never complete a TCP connect, with the production limits (1,200 ms per step,
// 16 probes per batch). Four batches bound it at about 4 × 2.4 s; probing in
// series would take 30 × 1.2 s. Counters: pick_ms (per pick), batches, and
// picked (addresses returned, 4 when the live listeners were measured).
#include "common/antiblock/cf_optimizer.h"
#include "tls_listeners.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

void BM_CfPickHalfBlackholed(benchmark::State &state) {
    std::vector<std::string> ips;
    for (int i = 1; i <= 60; ++i) ips.push_back("127.0.44." + std::to_string(i));
    TlsListeners listeners({"cdn.bench"}, ips);
    QStringList candidates;
    for (int i = 1; i <= 60; ++i) {
        const QString ip = QString::fromStdString(ips[size_t(i - 1)]);
        const bool ok = i % 2 ? listeners.addBlackhole(ip) : listeners.addLive(ip);
        if (!ok) {
            state.SkipWithError(listeners.error().toStdString().c_str());
            return;
        }
        candidates.append(ip);
    }
    CfOptimizerSettings settings;  // production limits: 1,200 ms, 16 per batch
    settings.port = listeners.port();
    settings.extraRoots = listeners.ca();
    const CfOptimizer optimizer(settings);
    double totalMs = 0;
    qsizetype picked = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const CfPick pick = QCoro::waitFor(optimizer.pick(candidates, u"cdn.bench"_s));
        totalMs += double(t.elapsed());
        picked = pick.ips.size();
    }
    state.counters["pick_ms"] = benchmark::Counter(totalMs / double(state.iterations()));
    state.counters["batches"] = double((candidates.size() + settings.concurrency - 1) / settings.concurrency);
    state.counters["picked"] = double(picked);
}
BENCHMARK(BM_CfPickHalfBlackholed)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
