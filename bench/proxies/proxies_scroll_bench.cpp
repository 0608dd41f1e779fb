// The proxies page's list layout scrolled frame by frame, drawn by Qt Quick's
// software renderer (what the program draws with where there is no graphics
// card): 200 groups of 500 nodes, every group unfolded (100,000 cards), the
// page over a real controller as the home page shows it. One iteration is one
// frame: the scroll step (the list places the items in reach, makes the new
// rows and headers, moves the pinned header) up to the frame that shows it.
// Goal: every frame within a 60 Hz frame, 16.7 ms. The slowest frames are
// printed with what happened in them (frame_causes.h).
// Also one node's delay result while its card is on screen: only that
// card's delay element may take a new look; and a locate as the page runs
// it (goal: under 2 ms).

#include "dashboard/frame/home_rig.h"

#include "controller/proxies_controller_ext.h"
#include "views/proxies/proxies_page.h"
#include "views/proxies/proxy_list_window.h"
#include "views/proxies/proxy_tabs.h"

#include "support/qt_tree_path.h"
#include "support/quick_view.h"

#include "frame_causes.h"
#include "frame_figures.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kGroups = 200;
constexpr int kNodes = 500;

QList<Group> manyGroups() {
    QList<Group> groups;
    groups.reserve(kGroups);
    for (int g = 0; g < kGroups; ++g) {
        Group group;
        group.name = u"Group %1"_s.arg(g + 1, 3, 10, QChar(u'0'));
        group.type = g % 3 == 0 ? GroupType::URLTest : GroupType::Selector;
        group.hidden = false;
        group.all.reserve(kNodes);
        for (int n = 0; n < kNodes; ++n)
            group.all.push_back(Proxy{u"Node %1-%2"_s.arg(g + 1).arg(n + 1), u"Vmess"_s, std::nullopt});
        groups.push_back(std::move(group));
    }
    return groups;
}

struct ListPage : HomeRig {
    ListPage() {
        ProxyTabScrollPositions::instance().put(u"proxies_list"_s, 0);
        f.addProfile(1, standardProfile());
        f.c().config.proxiesStyleSettingProvider.update([](ProxiesStyleProps p) {
            p.type = ProxiesType::list;
            return p;
        });
        const QList<Group> groups = manyGroups();
        // Every look of the delay element on screen: none, fast, slow, failed.
        url = f.c().config.appSettingProvider.value().testUrl;
        QList<QString> unfolded;
        QMap<QString, std::optional<qint64>> &atUrl = delays[url];
        for (const Group &group : groups) {
            unfolded.push_back(group.name);
            for (qsizetype n = 0; n < group.all.size(); n += 4)
                atUrl.insert(group.all.at(n).name, n % 12 == 0 ? 120 : n % 12 == 4 ? 700 : -1);
        }
        f.c().app.delayDataSourceProvider.set(makeShared<DelayMap>(delays));
        f.c().app.groupsProvider.set(makeShared<QList<Group>>(groups));
        ProxiesControllerExt::updateCurrentUnfoldSet(f.ctl(), OrderedStringSet(unfolded));
        showUrl(QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_PROXIES_VIEW_HOST)));
        wait([this] { return list() != nullptr && list()->property("contentHeight").toDouble() > 1e6; });
        wait([] { return false; }, 1000);  // past the entrance
        QObject::connect(&view, &QQuickWindow::frameSwapped, [this] { ++frames; });
    }
    QQuickItem *list() const { return pelko::testing::quick::findItem(view.contentItem(), u"proxiesList"_s, true); }
    // The list's window of `kind` ("header" or "cards").
    ProxyListWindow *window(const QString &kind) const {
        for (ProxyListWindow *w : list()->findChildren<ProxyListWindow *>())
            if (w->kind() == kind) return w;
        return nullptr;
    }
    // Every card the list has made (those in reach and the rest of the pool),
    // along the visual tree.
    QList<QQuickItem *> cards() const {
        QList<QQuickItem *> out;
        collectCards(list(), out);
        return out;
    }
    static void collectCards(QQuickItem *item, QList<QQuickItem *> &out) {
        if (!item || !item->isVisible()) return;
        if (item->objectName().startsWith(u"proxyCard_"_s)) out.push_back(item);
        for (QQuickItem *child : item->childItems()) collectCards(child, out);
    }
    // Runs the event loop until the window has drawn a frame after now.
    bool untilNextFrame() {
        const int before = frames;
        return wait([&] { return frames > before; }, 2000);
    }
    int frames = 0;
    QString url;
    DelayMap delays;
};

// range(0): logical pixels a frame (48: a brisk wheel or drag; 240: a fling).
void BM_ScrollTheListLayoutAFrameAtATime(benchmark::State &state) {
    ListPage page;
    QQuickItem *const list = page.list();
    if (!list) {
        state.SkipWithError("the list layout did not load");
        return;
    }
    ProxyListWindow *const headers = page.window(u"header"_s);
    ProxyListWindow *const rows = page.window(u"cards"_s);
    if (!headers || !rows) {
        state.SkipWithError("the list layout has no windows of headers and rows");
        return;
    }
    const double step = double(state.range(0));
    const double end = list->property("contentHeight").toDouble() - page.view.height();
    double y = list->property("contentY").toDouble();
    QList<double> frameMs;
    QList<pelko::bench::FrameCause> causes;
    pelko::bench::FrameCauses recorder(page.view, *page.view.engine(), *headers, *rows);
    for (auto _ : state) {
        y = y + step > end ? 0 : y + step;
        QElapsedTimer t;
        t.start();
        recorder.start(y);
        list->setProperty("contentY", y);
        recorder.stepped();
        if (!page.untilNextFrame()) state.SkipWithError("no frame");
        const double ms = double(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        frameMs.push_back(ms);
        causes.push_back(recorder.finish());
    }
    std::fprintf(stderr, "%d px a frame: %s\n", int(step),
                 qPrintable(pelko::bench::slowFrameReport(causes, pelko::bench::kFrameBudgetMs, 8)));
    const pelko::bench::FrameFigures figures = pelko::bench::frameFigures(std::move(frameMs));
    state.counters["median_frame_ms"] = figures.median;
    state.counters["p95_frame_ms"] = figures.p95;
    state.counters["worst_frame_ms"] = figures.worst;
    state.counters["frames_over_16_7_ms"] = figures.overBudget;
}
BENCHMARK(BM_ScrollTheListLayoutAFrameAtATime)
    ->Arg(48)
    ->Arg(240)
    ->Iterations(600)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One node's delay result while its card is on screen, a new value each
// time: how many of the cards the list has made show a new delay look
// (each card's delay text), and the time from the result to its frame.
void BM_DelayResultOnScreen(benchmark::State &state) {
    ListPage page;
    if (!page.list()) {
        state.SkipWithError("the list layout did not load");
        return;
    }
    const QList<QQuickItem *> cards = page.cards();
    if (cards.size() < 8) {
        state.SkipWithError("too few cards on screen");
        return;
    }
    // A card shows its view's values (ProxyCardView).
    const auto view = [](QQuickItem *card) { return card->property("view").value<QObject *>(); };
    const QString node = view(cards.at(cards.size() / 2))->property("name").toString();
    std::vector<std::unique_ptr<QSignalSpy>> looks;
    for (QQuickItem *card : cards)
        looks.push_back(std::make_unique<QSignalSpy>(view(card), SIGNAL(delayTextChanged())));
    qint64 delay = 100;
    double changed = 0;
    QList<double> frameMs;
    for (auto _ : state) {
        for (const auto &spy : looks) spy->clear();
        page.delays[page.url][node] = ++delay % 500 + 1;  // always a new green "N ms"
        auto next = makeShared<DelayMap>(page.delays);
        QElapsedTimer t;
        t.start();
        page.f.c().app.delayDataSourceProvider.set(std::move(next));
        if (!page.untilNextFrame()) state.SkipWithError("no frame");
        const double ms = double(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        frameMs.push_back(ms);
        changed += double(std::count_if(looks.cbegin(), looks.cend(), [](const auto &spy) { return !spy->isEmpty(); }));
    }
    const pelko::bench::FrameFigures figures = pelko::bench::frameFigures(std::move(frameMs));
    state.counters["cards_made"] = double(cards.size());
    state.counters["cards_with_a_new_delay_look_per_result"] = changed / double(state.iterations());
    state.counters["median_frame_ms"] = figures.median;
    state.counters["worst_frame_ms"] = figures.worst;
}
BENCHMARK(BM_DelayResultOnScreen)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

// A locate in the last group for its last node, as a header's button asks
// the page for it: the group's selected node looked up, then where its row
// lies in the 100,000 cards.
void BM_LocateOnThePage(benchmark::State &state) {
    ListPage page;
    QQuickItem *const layout = page.find(u"proxiesListView"_s);
    auto *const proxies = layout ? layout->property("model").value<ProxiesPage *>() : nullptr;
    if (!proxies) {
        state.SkipWithError("the list layout did not load");
        return;
    }
    const QString group = u"Group %1"_s.arg(kGroups, 3, 10, QChar(u'0'));
    ProxiesControllerExt::updateCurrentSelectedMap(page.f.ctl(), group, u"Node %1-%2"_s.arg(kGroups).arg(kNodes));
    const double maxScroll = page.list()->property("maxScroll").toDouble();
    double target = 0;
    for (auto _ : state) {
        target = proxies->listLocateTarget(group, 0, maxScroll);
        benchmark::DoNotOptimize(target);
    }
    // Its last row, clamped to the end of the list.
    state.counters["target_from_the_end"] = maxScroll - target;
}
BENCHMARK(BM_LocateOnThePage)->Unit(benchmark::kMicrosecond);

}  // namespace
