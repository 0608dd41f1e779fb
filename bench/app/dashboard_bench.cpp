// The whole dashboard as the home page shows it, over a real controller:
// - a language switch: from loading the new catalogue to the next frame of the
//   window with every text of the dashboard in the new language (the goal is
//   one 60 Hz frame, 16.7 ms);
// - a traffic sample (the engine reports one a second while connected): which
//   texts of the page change (only the traffic bar's may) and what the sample
//   costs until its frame.

#include "dashboard/frame/home_rig.h"
#include "l10n/app_localizations.h"
#include "l10n/locale.h"
#include "models/traffic.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

struct Page : HomeRig {
    Page() {
        show(u"HomePage.qml"_s);
        wait([this] { return find(u"dashboardView"_s) != nullptr; });
        wait([] { return false; }, 1500);  // past the entrance
        QObject::connect(&view, &QQuickWindow::frameSwapped, [this] { ++frames; });
    }
    // Runs the event loop until the window has drawn a frame after now.
    double untilNextFrameMs() {
        QElapsedTimer t;
        t.start();
        const int before = frames;
        wait([&] { return frames > before; }, 2000);
        return double(t.nsecsElapsed()) / 1e6;
    }
    // Every text of the dashboard, each with whether it is the traffic bar's.
    QList<std::pair<bool, QString>> texts() const {
        QList<std::pair<bool, QString>> out;
        collect(find(u"dashboardView"_s), false, out);
        return out;
    }
    static void collect(QQuickItem *item, bool inBar, QList<std::pair<bool, QString>> &out) {
        if (!item) return;
        inBar = inBar || item->objectName() == u"trafficBar"_s;
        if (item->metaObject()->indexOfProperty("text") >= 0) out.append({inBar, item->property("text").toString()});
        for (QQuickItem *child : item->childItems()) collect(child, inBar, out);
    }
    int frames = 0;
};

void BM_LanguageSwitchToFrame(benchmark::State &state) {
    Page page;
    if (!page.find(u"dashboardView"_s)) {
        state.SkipWithError("the dashboard did not load");
        return;
    }
    const Locale locales[] = {{u"ru"_s, std::nullopt, std::nullopt}, {u"en"_s, std::nullopt, std::nullopt}};
    double worst = 0;
    int i = 0;
    for (auto _ : state) {
        const QString before = page.find(u"statusPillLabel"_s)->property("text").toString();
        QElapsedTimer t;
        t.start();
        AppLocalizations::load(locales[i++ % 2]);
        const double ms = page.untilNextFrameMs();
        const double total = double(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime(total / 1000.0);
        worst = std::max(worst, total);
        if (page.find(u"statusPillLabel"_s)->property("text").toString() == before)
            state.SkipWithError("the status did not change language");
        (void)ms;
    }
    AppLocalizations::load({u"en"_s, std::nullopt, std::nullopt});
    state.counters["worst_switch_to_frame_ms"] = worst;
}
BENCHMARK(BM_LanguageSwitchToFrame)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TrafficSampleOnDashboard(benchmark::State &state) {
    Page page;
    if (!page.find(u"dashboardView"_s)) {
        state.SkipWithError("the dashboard did not load");
        return;
    }
    AppCells &app = page.f.c().app;
    qint64 i = 1;
    double outsideBar = 0;
    double insideBar = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto before = page.texts();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        Ring<Traffic> ring = app.trafficsProvider.value();
        auto next = std::make_shared<FixedList<Traffic>>(ring ? ring->copyWith() : FixedList<Traffic>(30));
        next->add(Traffic{1024 * (i % 7 + 1), 4096 * (i % 5 + 1)});
        Qt::beginPropertyUpdateGroup();
        app.trafficsProvider.set(next);
        app.totalTrafficProvider.set(Traffic{1024 * 1024 * i, 8 * 1024 * 1024 * i});
        Qt::endPropertyUpdateGroup();
        ++i;
        page.untilNextFrameMs();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        const auto after = page.texts();
        for (qsizetype k = 0; k < before.size() && k < after.size(); ++k) {
            if (before[k].second == after[k].second) continue;
            if (after[k].first) ++insideBar;
            else ++outsideBar;
        }
        state.ResumeTiming();
    }
    state.counters["texts_changed_in_traffic_bar_per_sample"] = insideBar / double(state.iterations());
    state.counters["texts_changed_elsewhere_per_sample"] = outsideBar / double(state.iterations());
}
BENCHMARK(BM_TrafficSampleOnDashboard)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
