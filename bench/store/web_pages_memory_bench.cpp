// What a web page leaves behind once it is closed: the payment page's web
// pane, opened on a loopback site as the program opens it (the program's one
// profile, the renderer it would choose), then closed, in one process. The
// memory of this process and of every process below it (the web engine's own,
// not the virtual display) is read before any page, with the page on the
// screen, after the view is destroyed, with a second page open and closed
// again, after the QML engine's caches are dropped, and after the C library
// gives its free heap back to the system; then this process's largest
// mappings, which say what the kept engine holds.
// Beside it, in the same run, the anchor: a program with the client's Qt
// libraries and the web engine linked and initialised, nothing opened.

#include "common/store_purchase/payment_watch.h"
#include "proc_figures.h"
#include "support/child_process.h"
#include "support/fake_clock.h"
#include "support/loopback_http_server.h"
#include "support/tree_path.h"
#include "views/store/payment_page_model.h"
#include "web_view_bench_main.h"

#include <benchmark/benchmark.h>

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

struct Tree {
    double selfRssMb = 0;
    pelko::bench::ResidentParts self{};
    double rssSumMb = 0;
    double pssSumMb = 0;
    int processes = 0;  // below the root
    std::string names;
};

Tree treeOf(int root, bool skipDisplay) {
    Tree t;
    t.selfRssMb = pelko::bench::rssMb(root);
    t.self = pelko::bench::residentParts(root);
    t.rssSumMb = t.selfRssMb;
    t.pssSumMb = pelko::bench::pssMb(root);
    for (const int pid : pelko::bench::descendants(root)) {
        const std::string name = pelko::bench::processName(pid);
        if (skipDisplay && name.rfind("Xvfb", 0) == 0) continue;
        if (skipDisplay && name == "xkbcomp") continue;
        ++t.processes;
        const double rss = pelko::bench::rssMb(pid);
        t.rssSumMb += rss;
        t.pssSumMb += pelko::bench::pssMb(pid);
        char line[96];
        std::snprintf(line, sizeof line, " %s %.1f", name.c_str(), rss);
        t.names += line;
    }
    return t;
}

Tree self() { return treeOf(int(::getpid()), true); }

// Turns the event loop for `ms`, so deleteLater and the engine's own
// messages run.
void settle(int ms) {
    QDeadlineTimer deadline(ms);
    QTimer tick;
    tick.start(20);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

void print(const char *when, const Tree &t) {
    std::fprintf(stderr, "%-34s self %6.1f MB (anon %6.1f, file %6.1f) | tree rss %6.1f pss %6.1f MB, %d below:%s\n",
                 when, t.selfRssMb, t.self.anonymousMb, t.self.fileMb, t.rssSumMb, t.pssSumMb, t.processes,
                 t.names.c_str());
}

// The anchor program, offscreen; its tree 3 s after its first frame.
Tree anchor(std::string &error) {
    pelko::testing::ChildProcess child;
    pelko::testing::ChildOptions options;
    options.env = {"QT_QPA_PLATFORM=offscreen"};
    if (!child.start(pelko::testing::treePath(PELKO_MEMORY_ANCHOR_WEB), {}, options)) {
        error = "anchor did not start: " + child.error();
        return {};
    }
    Tree t;
    if (child.waitForStdout("ready", 30s)) {
        std::this_thread::sleep_for(3s);
        t = treeOf(int(child.pid()), false);
    } else {
        error = "anchor drew no frame: " + child.stderrText();
    }
    child.terminate(5s);
    return t;
}

// Opens the pane and waits until the site's load is over; false on failure.
bool open(QQuickView &view, PaymentPageModel &model, std::string &error) {
    view.engine()->addImportPath(u"qrc:/qt/qml"_s);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(480, 560);
    view.show();
    view.setInitialProperties({{u"model"_s, QVariant::fromValue(&model)}});
    view.setSource(QUrl(u"qrc:/qt/qml/Pelko/App/PaymentWebView.qml"_s));
    if (view.status() != QQuickView::Ready) {
        error = view.errors().value(0).toString().toStdString();
        return false;
    }
    QQuickItem *pane = view.rootObject();
    QTimer tick;
    tick.start(50);
    QDeadlineTimer deadline(30000);
    settle(200);
    while (pane->property("loading").toBool()) {
        if (deadline.hasExpired()) {
            error = "the site did not load within 30 s";
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (pane->property("failed").toBool()) {
        error = "the pane failed: " + pane->property("failure").toString().toStdString();
        return false;
    }
    settle(1500);  // the site drawn, the renderer settled
    return true;
}

void BM_WebPageOpenedAndClosed(benchmark::State &state) {
    pelko::testing::LoopbackHttpServer server{site};
    pelko::testing::FakeClock clock;
    const QString url = QString::fromLatin1(server.base() + "/pay/T1");
    OrderCheck check = [](QString) -> QCoro::Task<GwOutcome<Json>> {
        co_return GwOutcome<Json>::success(Json{{"success", true}, {"data", {{"status", 0}}}});
    };
    ShopCheckout checkout;
    checkout.paymentUrl = url;
    checkout.state = u"pending"_s;

    Tree anchorTree, before, opened, closed, openedAgain, closedAgain, trimmedCaches, trimmedHeap;
    for (auto _ : state) {
        std::string error;
        anchorTree = anchor(error);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        // The program's own window is on the screen before any page: its
        // renderer is in the figures from the start.
        QQuickView host;
        host.setColor(Qt::white);
        host.resize(480, 560);
        host.show();
        settle(1000);
        before = self();
        QElapsedTimer since;
        since.start();
        {
            PaymentPageModel model({u"T1"_s, checkout}, check, clock);
            auto view = std::make_unique<QQuickView>();
            if (!open(*view, model, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            state.SetIterationTime(double(since.nsecsElapsed()) / 1e9);
            opened = self();
            view.reset();
        }
        settle(3000);
        closed = self();
        // A second page in the same run (the other page of the program
        // differs only in its site): does the kept engine grow?
        {
            PaymentPageModel model({u"T1"_s, checkout}, check, clock);
            auto view = std::make_unique<QQuickView>();
            if (!open(*view, model, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            openedAgain = self();
        }
        settle(3000);
        closedAgain = self();
        // What else a closed page could give back inside the process.
        QQmlEngine scratch;
        scratch.collectGarbage();
        scratch.trimComponentCache();
        settle(500);
        trimmedCaches = self();
        ::malloc_trim(0);
        trimmedHeap = self();
    }
    print("anchor (web engine initialised)", anchorTree);
    print("before any page", before);
    print("payment page on the screen", opened);
    print("view destroyed, 3 s later", closed);
    print("a second page on the screen", openedAgain);
    print("second view destroyed, 3 s later", closedAgain);
    print("QML caches dropped", trimmedCaches);
    print("malloc_trim(0)", trimmedHeap);
    const std::vector<pelko::bench::Mapping> largest = pelko::bench::residentByMapping(int(::getpid()));
    for (std::size_t i = 0; i < largest.size() && i < 8; ++i)
        std::fprintf(stderr, "  %7.1f MB %s\n", largest[i].rssMb, largest[i].name.c_str());
    state.counters["anchor_tree_rss_MB"] = anchorTree.rssSumMb;
    state.counters["before_tree_rss_MB"] = before.rssSumMb;
    state.counters["open_tree_rss_MB"] = opened.rssSumMb;
    state.counters["closed_tree_rss_MB"] = closed.rssSumMb;
    state.counters["closed_again_tree_rss_MB"] = closedAgain.rssSumMb;
    state.counters["trimmed_tree_rss_MB"] = trimmedHeap.rssSumMb;
    state.counters["closed_minus_before_MB"] = trimmedHeap.rssSumMb - before.rssSumMb;
    state.counters["engine_processes_left"] = trimmedHeap.processes;
    state.counters["malloc_trim_gave_MB"] = trimmedCaches.selfRssMb - trimmedHeap.selfRssMb;
}
BENCHMARK(BM_WebPageOpenedAndClosed)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    return webViewBenchMain(argc, argv, "web_pages_memory_bench", [&argc, argv] {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    });
}
