// The connections and requests pages as the program shows them, drawn by Qt
// Quick's software renderer (what the program draws with where there is no
// graphics card), under the load they are built for: 5,000 open connections
// whose answer is read every second (in a worker, as the program reads it)
// and 1,000 requests a second reaching the requests ring. Each page runs on
// the real clock for a while after a warm-up. Figures:
//   change_*      from a change reaching the interface thread (a refresh's
//                 records back from the worker, the requests applied after
//                 their throttle) to the frame that shows it;
//   frame_*       every frame's own work, from the window's update request to
//                 the frame swapped (the requests page's scroll to its newest
//                 row included);
//   ui_thread_pct the interface thread's processor time over the run as a
//                 share of one core, painting included;
//   rows_told     the rows each change told the view about, a mean (only
//                 their delegates' bindings are evaluated again).
// Goals: no frame over 16.7 ms; the interface thread under 10 % of a core.

#include "connections_reply_text.h"
#include "frame_figures.h"
#include "live_run.h"

#include "common/task/worker.h"
#include "providers/app/app_cells.h"
#include "views/connection/connection_services.h"
#include "views/connection/connections_page.h"
#include "views/connection/requests_page.h"
#include "views/connection/tracker_rows_model.h"

#include "support/qt_tree_path.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>

Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::bench::runFor;
using pelko::bench::threadCpuMs;

namespace {

constexpr int kConnections = 5000;
constexpr int kRequestsPerTick = 10;
constexpr auto kRequestTick = 10ms;  // 1,000 requests a second
constexpr auto kWarmUp = 3s;
constexpr auto kRun = 10s;
constexpr auto kFrameFallback = 500ms;

// The engine's answer for each refresh, a second on from the one before,
// made and read in a worker; `answered` runs on the interface thread as the
// records come back to it.
class LiveEngine final : public ConnectionsSource {
public:
    explicit LiveEngine(std::function<void()> answered) : _answered(std::move(answered)) {}
    QCoro::Task<std::optional<ConnectionsSnapshot>> connections() override {
        const int second = _second++;
        auto reading = pelko::task::runInWorker([second]() -> Result<ConnectionsSnapshot> {
            return ConnectionServices::readSnapshot(pelko::bench::connectionsReply(kConnections, second));
        });
        ++_open;
        Result<ConnectionsSnapshot> read = co_await std::move(reading);
        --_open;
        if (!read) co_return std::nullopt;
        _answered();
        co_return std::move(*read.data);
    }
    // Answers still being read.
    [[nodiscard]] int open() const { return _open; }
    void closeConnection(const QString &) override {}
    void closeAllConnections() override {}

private:
    std::function<void()> _answered;
    int _second = 0;
    int _open = 0;
};

// The times of the window's frames, and of the changes of a rows model up to
// the frame that shows them. A change starts where its work reached the
// interface thread (`mayChange`) and counts once the model told the view.
class FrameMeter final : public QObject {
public:
    explicit FrameMeter(QQuickWindow &window) : _window(window) {
        _clock.start();
        window.installEventFilter(this);
        QObject::connect(&window, &QQuickWindow::frameSwapped, this, [this] { swapped(); });
    }
    void watch(TrackerRowsModel &rows) {
        _rows = &rows;
        const auto told = [this] { touched(); };
        QObject::connect(&rows, &QAbstractItemModel::rowsInserted, this, told);
        QObject::connect(&rows, &QAbstractItemModel::rowsRemoved, this, told);
        QObject::connect(&rows, &QAbstractItemModel::dataChanged, this, told);
        QObject::connect(&rows, &QAbstractItemModel::modelReset, this, told);
    }
    // The latest start counts: the connections page's refresh is started
    // after a frame, but its change starts when its answer comes back.
    void mayChange() { _candidateAt = now(); }
    void startRecording() {
        _recording = true;
        _cpuAtStart = threadCpuMs();
        _runClock.start();
    }
    void stopRecording() {
        _recording = false;
        _cpuMs = threadCpuMs() - _cpuAtStart;
        _runMs = double(_runClock.nsecsElapsed()) / 1e6;
    }
    void report(benchmark::State &state) const {
        const auto figures = [&state](const char *name, const QList<double> &ms) {
            const std::string n(name);
            state.counters[n + "s"] = double(ms.size());
            if (ms.isEmpty()) return;
            const pelko::bench::FrameFigures f = pelko::bench::frameFigures(ms);
            state.counters[n + "_median_ms"] = f.median;
            state.counters[n + "_p95_ms"] = f.p95;
            state.counters[n + "_worst_ms"] = f.worst;
            state.counters[n + "s_over_16_7_ms"] = f.overBudget;
        };
        figures("change", _changes);
        figures("frame", _frames);
        state.counters["ui_thread_pct"] = _runMs > 0 ? 100.0 * _cpuMs / _runMs : 0;
        state.counters["rows_told"] =
            _told.isEmpty() ? 0 : std::accumulate(_told.cbegin(), _told.cend(), 0.0) / double(_told.size());
        state.SetIterationTime(_runMs / 1000.0);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == &_window && event->type() == QEvent::UpdateRequest && _frameAt < 0) _frameAt = now();
        return false;
    }

private:
    double now() const { return double(_clock.nsecsElapsed()) / 1e6; }
    void touched() {
        if (_changeAt < 0 && _candidateAt >= 0) _changeAt = _candidateAt;
    }
    void swapped() {
        const double at = now();
        if (_recording && _frameAt >= 0) _frames.append(at - _frameAt);
        if (_recording && _changeAt >= 0) {
            _changes.append(at - _changeAt);
            if (_rows) _told.append(_rows->lastTouched());
        }
        _frameAt = _changeAt = _candidateAt = -1;
    }

    QQuickWindow &_window;
    TrackerRowsModel *_rows = nullptr;
    QElapsedTimer _clock;
    QElapsedTimer _runClock;
    double _frameAt = -1;
    double _candidateAt = -1;
    double _changeAt = -1;
    bool _recording = false;
    double _cpuAtStart = 0;
    double _cpuMs = 0;
    double _runMs = 0;
    QList<double> _frames;
    QList<double> _changes;
    QList<double> _told;
};

// One live page in a window as the home page holds it, over services like the
// program's, with requests arriving all the while.
struct LivePage {
    explicit LivePage(const QString &file)
        : meter(view), engine([this] { meter.mayChange(); }),
          services(engine, cells.requestsProvider,
                   [this](std::function<void()> fn) { afterNextFrame(std::move(fn)); }) {
        const TrackerInfo model = ConnectionServices::readSnapshot(pelko::bench::connectionsReply(1, 0))
                                      .data.value_or(ConnectionsSnapshot{})
                                      .infos.value(0);
        arrivals.callOnTimeout([this, model] {
            for (int n = 0; n < kRequestsPerTick; ++n) {
                TrackerInfo request = model;
                request.id = u"request-%1"_s.arg(++requests);
                request.metadata.host = u"svc%1.example.org"_s.arg(requests % 997);
                cells.addRequest(request);
            }
        });
        arrivals.setTimerType(Qt::PreciseTimer);
        arrivals.start(kRequestTick);

        view.engine()->addImportPath(u"qrc:/qt/qml"_s);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(760, 760);
        view.setInitialProperties({{u"services"_s, QVariant::fromValue(&services)}, {u"viewFile"_s, file}});
        view.setSource(QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_LIVE_VIEW_HOST)));
        for (const QQmlError &e : view.errors()) errors += e.toString() + u'\n';
        view.show();
        if (QObject *page = view.rootObject() ? view.rootObject()->property("page").value<QObject *>() : nullptr)
            if (QObject *pageModel = page->property("model").value<QObject *>())
                rows = pageModel->property("rows").value<TrackerRowsModel *>();
        if (rows) meter.watch(*rows);
        else errors += u"the page has no rows"_s;
    }
    // The page goes first, then the answer it may still wait for, as it
    // refers to the engine.
    ~LivePage() {
        arrivals.stop();
        view.setSource({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QElapsedTimer limit;
        limit.start();
        while (engine.open() > 0 && limit.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    LivePage(const LivePage &) = delete;
    LivePage &operator=(const LivePage &) = delete;

    // As the program's window service: after the next frame swapped.
    void afterNextFrame(std::function<void()> fn) {
        auto once = std::make_shared<std::function<void()>>(std::move(fn));
        const auto fire = [this, once] {
            if (!*once) return;
            meter.mayChange();
            std::exchange(*once, {})();
        };
        QObject::connect(&view, &QQuickWindow::frameSwapped, &view, fire, Qt::SingleShotConnection);
        view.update();
        QTimer::singleShot(kFrameFallback, &view, fire);
    }

    QQuickView view;
    FrameMeter meter;
    AppCells cells;
    LiveEngine engine;
    ConnectionServices services;
    QTimer arrivals;
    int requests = 0;
    TrackerRowsModel *rows = nullptr;
    QString errors;
};

void runPage(benchmark::State &state, const QString &file) {
    LivePage page(file);
    if (!page.errors.isEmpty()) {
        state.SkipWithError(page.errors.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        runFor(kWarmUp);
        page.meter.startRecording();
        runFor(kRun);
        page.meter.stopRecording();
    }
    page.meter.report(state);
    state.counters["rows_shown"] = page.rows->count();
}

void BM_ConnectionsPageLive(benchmark::State &state) { runPage(state, u"qrc:/qt/qml/Pelko/App/ConnectionsView.qml"_s); }
BENCHMARK(BM_ConnectionsPageLive)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_RequestsPageLive(benchmark::State &state) { runPage(state, u"qrc:/qt/qml/Pelko/App/RequestsView.qml"_s); }
BENCHMARK(BM_RequestsPageLive)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
