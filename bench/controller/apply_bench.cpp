// A subscription-sized profile (10,000 proxies, 200 groups, 30,000 rules)
// applied end to end against the stand-in engine as a child process:
// applyProfile from the call until the groups are in the cells: its CPU on the
// UI thread and in the whole client, and apart from those its longest UI-thread
// stall. Beside it, the engine's own share: its parse of the profile file
// (getConfig, the answer included) and of the written config.yaml
// (setupConfig).

#include "bench_client.h"
#include "common/app_path.h"
#include "common/debouncer.h"
#include "models/preferences.h"
#include "common/desktop/system.h"
#include "common/yaml/yaml.h"
#include "controller/app_controller.h"
#include "controller/core_controller_ext.h"
#include "controller/setup_controller_ext.h"
#include "controller/state_controller_ext.h"
#include "core/core_controller.h"
#include "core/core_service.h"
#include "database/database.h"
#include "large_profile.h"
#include "providers/state_container.h"
#include "state/global_state.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <time.h>

using namespace Qt::StringLiterals;

namespace {

using pelko::bench::finish;

// One client over a temporary home with the large profile current and the
// engine started and initialised; made once for all benchmarks.
struct Client : pelko::bench::BenchClient {
    Client() {
        // No url-test intervals: the engine would measure 3,350 members on load.
        LargeProfileOptions options;
        options.testUrl = "http://127.0.0.1:9/generate_204";
        options.interval = false;
        makeCurrent(*Yaml::instance().encodeUtf8(largeProfile(options)).data, u"Large"_s);
        connectEngine();
    }
};

Client &client() { return pelko::bench::untilApplicationEnds<Client>(); }

double cpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

void BM_ApplyProfile(benchmark::State &state) {
    Client &c = client();
    qsizetype groups = 0;
    double uiThread = 0, process = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.container->app.groupsProvider.set(makeShared<QList<Group>>());
        const double ui0 = cpuMs(CLOCK_THREAD_CPUTIME_ID), all0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        state.ResumeTiming();
        finish(SetupControllerExt::applyProfile(*c.controller, true, true));
        state.PauseTiming();
        uiThread += cpuMs(CLOCK_THREAD_CPUTIME_ID) - ui0;
        process += cpuMs(CLOCK_PROCESS_CPUTIME_ID) - all0;
        state.ResumeTiming();
        groups = c.container->app.groupsProvider.value()->size();
        if (groups == 0) {
            state.SkipWithError("no groups after the apply");
            return;
        }
    }
    state.counters["groups"] = double(groups);
    // Client CPU per apply: on the UI thread, and in the whole client process
    // (workers included); the rest of the time the client waits for the engine.
    state.counters["ui_cpu_ms"] = uiThread / double(state.iterations());
    state.counters["client_cpu_ms"] = process / double(state.iterations());
}
BENCHMARK(BM_ApplyProfile)->Unit(benchmark::kMillisecond)->Iterations(5);

// A timer due every millisecond on the UI thread: the longest gap between its
// ticks is the longest the thread was kept from its events, as a frame due
// then would have waited. Run apart from the CPU figures, which its ticks
// would add to.
class StallMeter {
public:
    StallMeter() {
        _tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_tick, &QTimer::timeout, [this] {
            const qint64 now = _clock.nsecsElapsed();
            const double gapMs = double(now - _last) / 1e6;
            _last = now;
            _longestMs = std::max(_longestMs, gapMs);
            if (gapMs > 16.0) ++_over16;
        });
        _clock.start();
        _tick.start(1);
    }
    double longestMs() const { return _longestMs; }
    int over16() const { return _over16; }

private:
    QTimer _tick;
    QElapsedTimer _clock;
    qint64 _last = 0;
    double _longestMs = 0;
    int _over16 = 0;
};

void BM_ApplyProfileStalls(benchmark::State &state) {
    Client &c = client();
    double longest = 0;
    int over16 = 0;
    for (auto _ : state) {
        c.container->app.groupsProvider.set(makeShared<QList<Group>>());
        QCoreApplication::processEvents();
        const StallMeter meter;
        finish(SetupControllerExt::applyProfile(*c.controller, true, true));
        longest = std::max(longest, meter.longestMs());
        over16 += meter.over16();
    }
    // Goal: no stall over 16 ms.
    state.counters["ui_longest_stall_ms"] = longest;
    state.counters["ui_stalls_over_16ms"] = double(over16) / double(state.iterations());
}
BENCHMARK(BM_ApplyProfileStalls)->Unit(benchmark::kMillisecond)->Iterations(5);

// The engine reads the profile file and answers its map.
void BM_EngineGetConfig(benchmark::State &state) {
    Client &c = client();
    for (auto _ : state) {
        const Result<Json> config = finish(c.core->getConfig(1));
        if (!config) {
            state.SkipWithError("getConfig failed");
            return;
        }
    }
}
BENCHMARK(BM_EngineGetConfig)->Unit(benchmark::kMillisecond)->Iterations(5);

// The engine reads the written config.yaml and builds its groups.
void BM_EngineSetupConfig(benchmark::State &state) {
    Client &c = client();
    finish(SetupControllerExt::applyProfile(*c.controller, true, true));
    for (auto _ : state) {
        const QString message = finish(c.core->setupConfig(StateControllerExt::setupParams(*c.controller)));
        if (!message.isEmpty()) {
            state.SkipWithError(message.toStdString().c_str());
            return;
        }
    }
}
BENCHMARK(BM_EngineSetupConfig)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
