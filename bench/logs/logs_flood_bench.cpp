// The logs page as the program shows it, drawn by Qt Quick's software
// renderer, while engine log lines flood its ring: each line reaches the ring
// through its notifier (a new ring each, as the engine's log events do), on
// the interface thread, following the newest record. Two rates: 10,000 lines
// a second (every 300 ms window brings more than the ring holds) and 100.
// Figures, over the run after a warm-up:
//   updates, update_worst_ms  the page applying one window's lines: its rows
//                             told and the view's own reaction to them;
//   frames, frame_worst_ms,   every frame's work, from the window's update
//   frames_over_16_7_ms       request to the frame swapped;
//   frames_per_update         frames drawn for each change applied;
//   ui_thread_pct             the interface thread's processor time over the
//                             run as a share of one core, the lines' arrival
//                             and painting included;
//   anchor_ui_thread_pct      the same page in the same window with no line
//                             arriving, measured right after in the same run;
//   anchor_frames             the frames it drew meanwhile (nothing changes).
// Goals at 10,000 lines a second: no update and no frame over 16.7 ms, the
// interface thread under 5 % of a core, and a frame only where a change shows.

#include "frame_figures.h"
#include "live_run.h"

#include "common/throttler.h"
#include "platform/desktop/quick_window_service.h"
#include "providers/app/app_cells.h"
#include "views/logs/log_rows_model.h"
#include "views/logs/logs_page.h"
#include "views/logs/logs_services.h"

#include "support/qt_tree_path.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::bench::runFor;
using pelko::bench::threadCpuMs;

namespace {

constexpr auto kTick = 10ms;
constexpr auto kWarmUp = 2s;
constexpr auto kRun = 6s;

// The window's frames and the page's updates while recording.
class Meter final : public QObject {
public:
    explicit Meter(QQuickWindow &window) : _window(window) {
        _clock.start();
        window.installEventFilter(this);
        QObject::connect(&window, &QQuickWindow::frameSwapped, this, [this] {
            if (_recording && _frameAt >= 0) _frames.append(now() - _frameAt);
            _frameAt = -1;
        });
    }
    [[nodiscard]] qsizetype frames() const { return _frames.size(); }
    void update(double ms) {
        if (_recording) _updates.append(ms);
    }
    void start() {
        _frames.clear();
        _updates.clear();
        _recording = true;
        _cpuAtStart = threadCpuMs();
        _runClock.start();
    }
    // The share of a core the thread used since start().
    double stop() {
        _recording = false;
        const double runMs = double(_runClock.nsecsElapsed()) / 1e6;
        return runMs > 0 ? 100.0 * (threadCpuMs() - _cpuAtStart) / runMs : 0;
    }
    void report(benchmark::State &state) const {
        const auto figures = [&state](const std::string &name, const QList<double> &ms) {
            state.counters[name + "s"] = double(ms.size());
            if (ms.isEmpty()) return;
            const pelko::bench::FrameFigures f = pelko::bench::frameFigures(ms);
            state.counters[name + "_median_ms"] = f.median;
            state.counters[name + "_worst_ms"] = f.worst;
            state.counters[name + "s_over_16_7_ms"] = f.overBudget;
        };
        figures("update", _updates);
        figures("frame", _frames);
        state.counters["frames_per_update"] = _updates.isEmpty() ? 0 : double(_frames.size()) / double(_updates.size());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == &_window && event->type() == QEvent::UpdateRequest && _frameAt < 0) _frameAt = now();
        return false;
    }

private:
    double now() const { return double(_clock.nsecsElapsed()) / 1e6; }

    QQuickWindow &_window;
    QElapsedTimer _clock;
    QElapsedTimer _runClock;
    bool _recording = false;
    double _frameAt = -1;
    double _cpuAtStart = 0;
    QList<double> _frames;
    QList<double> _updates;
};

Log engineLine(int n) {
    Log l;
    l.logLevel = n % 7 == 0 ? LogLevel::warning : LogLevel::info;
    l.payload = u"[TCP] 198.51.100.%1:%2 --> svc%3.example.org:443 match DomainSuffix(example.org) using Tokyo 01"_s
                    .arg(n % 250)
                    .arg(40000 + n % 20000)
                    .arg(n % 997);
    l.dateTime = u"2026-12-13 08:00:00"_s;
    return l;
}

// The page in a window as the home page holds it, over services like the
// program's, the lines arriving `perTick` every 10 ms.
struct FloodedPage {
    explicit FloodedPage(int perTick)
        : meter(view), services(
                           cells.logsProvider, Throttler::instance(),
                           [this](std::function<void()> fn) { afterNextFrame(std::move(fn)); }, [] {}) {
        cells.logsProvider.set(makeRing<Log>(1000));
        arrivals.callOnTimeout([this, perTick] {
            for (int n = 0; n < perTick; ++n) cells.addLog(engineLine(++lines));
        });
        arrivals.setTimerType(Qt::PreciseTimer);
        if (perTick > 0) arrivals.start(kTick);

        view.engine()->addImportPath(u"qrc:/qt/qml"_s);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(760, 760);
        view.setInitialProperties({{u"services"_s, QVariant::fromValue(&services)},
                                   {u"viewFile"_s, u"qrc:/qt/qml/Pelko/App/LogsView.qml"_s}});
        view.setSource(QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_LIVE_VIEW_HOST)));
        for (const QQmlError &e : view.errors()) errors += e.toString() + u'\n';
        view.show();
    }
    ~FloodedPage() {
        arrivals.stop();
        view.setSource({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    FloodedPage(const FloodedPage &) = delete;
    FloodedPage &operator=(const FloodedPage &) = delete;

    // Through the program's window service: after the next frame. The work
    // it then does is the page's update.
    void afterNextFrame(std::function<void()> fn) {
        windowService.afterNextFrame([this, fn = std::move(fn)] {
            QElapsedTimer took;
            took.start();
            fn();
            meter.update(double(took.nsecsElapsed()) / 1e6);
        });
    }

    QQuickView view;
    QuickWindowService windowService{view, QSizeF(760, 760)};
    Meter meter;
    AppCells cells;
    LogsServices services;
    QTimer arrivals;
    int lines = 0;
    QString errors;
};

// The page under the flood, then, in the same window, with no line arriving.
void runFlood(benchmark::State &state) {
    const int perTick = int(state.range(0)) / 100;
    FloodedPage page(perTick);
    if (!page.errors.isEmpty()) {
        state.SkipWithError(page.errors.toStdString().c_str());
        return;
    }
    double flooded = 0;
    double quiet = 0;
    for (auto _ : state) {
        runFor(kWarmUp);
        page.meter.start();
        runFor(kRun);
        flooded = page.meter.stop();
        page.meter.report(state);
        page.arrivals.stop();
        runFor(1s);
        page.meter.start();
        runFor(kRun / 2);
        quiet = page.meter.stop();
        state.counters["anchor_frames"] = double(page.meter.frames());
    }
    state.counters["ui_thread_pct"] = flooded;
    state.counters["anchor_ui_thread_pct"] = quiet;
    state.counters["lines_per_second"] = double(perTick) * 100;
    state.SetIterationTime(double(std::chrono::duration<double>(kRun).count()));
}
BENCHMARK(runFlood)
    ->Name("BM_LogsPageFlood")
    ->Arg(10000)
    ->Arg(100)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
