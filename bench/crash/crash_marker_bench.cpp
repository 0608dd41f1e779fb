// How long start-up waits for the boot call of the marker pass (budget 300 ms,
// 4 markers, hard deadline 400 ms) when the crash folder is full or over its
// caps, and what parsing one marker costs.
#include "common/analytics/native_crash_marker.h"
#include "common/analytics/native_crash_marker_reporter.h"
#include "support/temp_home.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Times a marker pass over a folder of generated files, and the parsing of one marker by itself.
// For each round the folder is rebuilt with the clock paused, then the pass runs while this thread
// turns the event loop until the caller's task is ready. The sinks finish without suspending, so
// no delivery delay enters the figures.
class InstantSinks final : public CrashSinks {
public:
    QCoro::Task<bool> trackCrash(CrashEvent) override { co_return true; }
    QCoro::Task<bool> trackSessionStart(qint64, QString, std::optional<QString>, std::optional<QString>) override {
        co_return true;
    }
    QCoro::Task<bool> trackMarkerDrop(qint64, qint64, std::optional<qint64>, std::optional<qint64>) override {
        co_return true;
    }
    QCoro::Task<> recordCrash(QString, QString, qint64, std::optional<QString>, std::optional<QString>) override {
        co_return;
    }
};

// The 200-character reason and 1,024-character stack make up most of the text, so they set the
// parsing cost.
QByteArray veskMarker(qint64 ms) {
    VeskMarkerFields f;
    f.sessionId = u"%1_17"_s.arg(ms);
    f.occurredAtMs = ms;
    f.appVersion = u"2.0.0"_s;
    f.crashKind = u"uncaught_async"_s;
    f.errorType = u"std::runtime_error"_s;
    f.reason = QString(200, u'r');
    f.stack = QString(1024, u's');
    return renderVeskMarker(f);
}

// Both loops count from the same base, so crash i and session i share a session id: with 200 and
// 500, the first 200 crashes have a session file and the other 300 have none. Each QFile closes at
// the end of its turn, so its content is written out before the pass starts.
void fill(const QString &dir, int sessions, int crashes) {
    QDir().mkpath(dir);
    for (int i = 0; i < sessions; ++i) {
        QFile f(QDir(dir).filePath(u"windows_native_session_v1_%1_17.txt"_s.arg(1700000000000 + i)));
        (void)f.open(QIODevice::WriteOnly);
        f.write(
            u"schema=1\nsession_id=%1_17\noccurred_at_ms=%1\napp_version=2.0.0\n"_s.arg(1700000000000 + i).toUtf8());
    }
    for (int i = 0; i < crashes; ++i) {
        QFile f(QDir(dir).filePath(u"windows_vesk_crash_v1_%1_17.txt"_s.arg(1700000000000 + i)));
        (void)f.open(QIODevice::WriteOnly);
        f.write(veskMarker(1700000000000 + i));
    }
}

void bootPass(benchmark::State &state) {
    const int sessions = int(state.range(0));
    const int crashes = int(state.range(1));
    pelko::testing::TempDir temp;
    const QString dir = QString::fromStdString((temp.path() / "crashes").string());
    NativeCrashMarkerReporter reporter({std::make_shared<InstantSinks>(), nullptr, [dir] { return dir; }, 1});
    double worstMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(dir).removeRecursively();
        fill(dir, sessions, crashes);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        QCoro::Task<> pass = reporter.reportPending(300ms, 4, 400ms);
        while (!pass.isReady()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        worstMs = std::max(worstMs, double(clock.nsecsElapsed()) / 1e6);
        // The caller's task can be ready while the reporter is still running. Draining it here,
        // off the clock, keeps it from overlapping the next round's removal and refill of the
        // folder.
        state.PauseTiming();
        while (reporter.running()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);  // a released pass ends
        state.ResumeTiming();
    }
    state.counters["caller_wait_worst_ms"] = worstMs;
}
// Arguments are sessions, then crashes: 700 files in the first case, 750 in the second.
BENCHMARK(bootPass)->Args({200, 500})->Args({230, 520})->Unit(benchmark::kMillisecond)->Iterations(5);

void parseMarker(benchmark::State &state) {
    // Rendered and decoded once outside the loop, so only tryParse is timed.
    const QString text = QString::fromUtf8(veskMarker(1700000000000));
    for (auto _ : state) benchmark::DoNotOptimize(NativeCrashMarker::tryParse(text));
}
BENCHMARK(parseMarker)->Unit(benchmark::kMicrosecond);

}  // namespace
