// 10,000 Analytics::track calls with the general queue at its cap of 500 (no
// install id yet, so nothing leaves the queue): what each event costs the UI
// thread, how long until the queue is on disk, and how many bytes the process
// wrote for it. Once as a burst (back to back), once paced (one event a
// millisecond, the event loop running in between, as in the client).
#include "common/analytics/analytics.h"
#include "platform/file_registry.h"
#include "platform/preferences_store.h"
#include "support/task_await.h"
#include "support/temp_home.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int kEvents = 10000;

// Bytes this process has passed to write(2) so far.
qint64 bytesWritten() {
    QFile io(u"/proc/self/io"_s);
    if (!io.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("wchar:")) return line.mid(6).trimmed().toLongLong();
    return 0;
}

std::unique_ptr<Analytics> startedClient(const pelko::testing::TempDir &dir) {
    Analytics::Dependencies deps;
    deps.prefs = std::make_shared<PreferencesStore>(QString::fromStdString((dir / "shared_preferences.json").string()));
    deps.registry = std::make_shared<FileRegistry>(QString::fromStdString((dir / "registry.json").string()));
    deps.settings.apiKey = u"0123456789abcdef0123456789abcdef"_s;
    deps.settings.zone = u"EU"_s;
    deps.settings.environment = u"production"_s;
    deps.settings.buildCode = 2076;
    deps.settings.hostEu = u"127.0.0.1:9"_s;  // never reached: without an install id nothing is sent
    deps.settings.hostUs = deps.settings.hostEu;
    auto a = std::make_unique<Analytics>(std::move(deps));
    QCoro::Task<void> init = a->init(u"1.4.2"_s, {});
    QCoro::Task<bool> done = [](QCoro::Task<void> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(std::move(init));
    (void)awaitTask(done);
    return a;
}

// Until every write asked for is on disk.
void drain(Analytics &a) {
    QCoro::Task<bool> flushed = a.flushToDisk();
    (void)awaitTask(flushed, 600s);
    spinUntil([&] { return a.idle(); }, 600s);
}

void BM_Track10kWithAFullQueue(benchmark::State &state) {
    const Json props = {{"node", "hk-03"}, {"mode", "rule"}, {"latency_ms", 182}};
    for (auto _ : state) {
        pelko::testing::TempDir dir;
        auto a = startedClient(dir);
        for (int i = 0; i < 500; ++i) a->track(u"warm_up"_s, props);
        drain(*a);

        const qint64 bytesBefore = bytesWritten();
        QElapsedTimer calls;
        calls.start();
        for (int i = 0; i < kEvents; ++i) a->track(u"node_connect_success"_s, props);
        const qint64 callsNs = calls.nsecsElapsed();
        drain(*a);
        const qint64 totalNs = calls.nsecsElapsed();
        const qint64 bytes = bytesWritten() - bytesBefore;

        state.SetIterationTime(double(callsNs) / 1e9);
        state.counters["us_per_track"] = double(callsNs) / 1e3 / kEvents;
        state.counters["ms_until_on_disk"] = double(totalNs) / 1e6;
        state.counters["bytes_per_event"] = double(bytes) / kEvents;
        state.counters["stored_kib"] =
            double(QFile(QString::fromStdString((dir / "shared_preferences.json").string())).size()) / 1024;
    }
}
BENCHMARK(BM_Track10kWithAFullQueue)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Track10kPacedWithAFullQueue(benchmark::State &state) {
    const Json props = {{"node", "hk-03"}, {"mode", "rule"}, {"latency_ms", 182}};
    for (auto _ : state) {
        pelko::testing::TempDir dir;
        auto a = startedClient(dir);
        for (int i = 0; i < 500; ++i) a->track(u"warm_up"_s, props);
        drain(*a);

        const qint64 bytesBefore = bytesWritten();
        QElapsedTimer total;
        total.start();
        qint64 callsNs = 0;
        for (int i = 0; i < kEvents; ++i) {
            QElapsedTimer call;
            call.start();
            a->track(u"node_connect_success"_s, props);
            callsNs += call.nsecsElapsed();
            QDeadlineTimer gap(1ms);
            while (!gap.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        drain(*a);
        const qint64 totalNs = total.nsecsElapsed();
        const qint64 bytes = bytesWritten() - bytesBefore;

        state.SetIterationTime(double(callsNs) / 1e9);
        state.counters["us_per_track"] = double(callsNs) / 1e3 / kEvents;
        state.counters["ms_until_on_disk"] = double(totalNs) / 1e6;
        state.counters["bytes_per_event"] = double(bytes) / kEvents;
    }
}
BENCHMARK(BM_Track10kPacedWithAFullQueue)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
