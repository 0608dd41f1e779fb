// Opening the payment page's web pane on a loopback payment site, as the
// program opens it: the view made, the site loaded, and the first frame on
// the screen that shows the site. The web engine draws nothing on the
// offscreen platform, so the benchmark starts a virtual X display of its own
// and draws there with the Qt Quick renderer the program would choose.
// The first opening of a process starts the web engine's own processes; the
// ones after it reuse them, as a second payment in one session does.

#include "common/store_purchase/payment_watch.h"
#include "platform/web_view/web_view_profile.h"
#include "support/fake_clock.h"
#include "support/loopback_http_server.h"
#include "views/store/payment_page_model.h"
#include "web_view_bench_main.h"

#include <benchmark/benchmark.h>

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>
#include <cstdio>
#include <utility>
#include <optional>
#include <string>

Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int kOpenLimitMs = 30000;
// The site's background: what the first frame of the site shows.
constexpr QRgb kSiteColour = qRgb(0x1e, 0x88, 0xe5);

struct Opening {
    double createdMs = 0;  // the pane and its web view made
    double loadedMs = 0;   // the site's load reported
    double paintedMs = 0;  // a frame on the screen shows the site
};

bool showsSite(QQuickView &view) {
    const QImage frame = view.grabWindow();
    return !frame.isNull() && frame.pixel(frame.width() / 2, frame.height() * 3 / 4) == kSiteColour;
}

// Waits for the window to be shown, with a limit.
bool waitExposed(QQuickView &view) {
    QDeadlineTimer deadline(5000);
    while (!view.isExposed()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

std::optional<Opening> openOnce(const QString &url, pelko::testing::FakeClock &clock, std::string &error) {
    OrderCheck check = [](QString) -> QCoro::Task<GwOutcome<Json>> {
        co_return GwOutcome<Json>::success(Json{{"success", true}, {"data", {{"status", 0}}}});
    };
    ShopCheckout checkout;
    checkout.paymentUrl = url;
    checkout.state = u"pending"_s;
    PaymentPageModel model({u"T1"_s, checkout}, check, clock);

    Opening opening;
    QElapsedTimer since;
    QQuickView view;
    view.engine()->addImportPath(u"qrc:/qt/qml"_s);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(480, 560);
    view.show();
    if (!waitExposed(view)) {
        error = "the window was never exposed";
        return std::nullopt;
    }

    since.start();
    view.setInitialProperties({{u"model"_s, QVariant::fromValue(&model)}});
    view.setSource(QUrl(u"qrc:/qt/qml/Pelko/App/PaymentWebView.qml"_s));
    if (view.status() != QQuickView::Ready) {
        error = view.errors().value(0).toString().toStdString();
        return std::nullopt;
    }
    opening.createdMs = double(since.nsecsElapsed()) / 1e6;
    QQuickItem *pane = view.rootObject();

    bool swapped = false;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&swapped] { swapped = true; });
    // Wakes the wait below for its limit when nothing else happens.
    QTimer tick;
    tick.start(50);
    QDeadlineTimer deadline(kOpenLimitMs);
    while (opening.paintedMs == 0) {
        if (deadline.hasExpired()) {
            error = "the site was not on the screen within 30 s";
            return std::nullopt;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (opening.loadedMs == 0 && !pane->property("loading").toBool())
            opening.loadedMs = double(since.nsecsElapsed()) / 1e6;
        if (pane->property("failed").toBool()) {
            error = "the pane failed: " + pane->property("failure").toString().toStdString();
            return std::nullopt;
        }
        // Read back only what reached the screen: a new frame since the last look.
        if (opening.loadedMs > 0 && std::exchange(swapped, false) && showsSite(view))
            opening.paintedMs = double(since.nsecsElapsed()) / 1e6;
    }
    return opening;
}

// What every opening shares: the site and the page's clock.
struct Stand {
    pelko::testing::LoopbackHttpServer server{site};
    pelko::testing::FakeClock clock;
    QString url = QString::fromLatin1(server.base() + "/pay/T1");
};
Stand *stand = nullptr;

// Manual time: from the page's making to the site on the screen.
void openings(benchmark::State &state) {
    double created = 0;
    double loaded = 0;
    for (auto _ : state) {
        std::string error;
        const std::optional<Opening> opening = openOnce(stand->url, stand->clock, error);
        if (!opening) {
            state.SkipWithError(error.c_str());
            return;
        }
        created += opening->createdMs;
        loaded += opening->loadedMs;
        state.SetIterationTime(opening->paintedMs / 1000);
    }
    const auto perOpening = benchmark::Counter::kAvgIterations;
    state.counters["made_ms"] = benchmark::Counter(created, perOpening);
    state.counters["loaded_ms"] = benchmark::Counter(loaded, perOpening);
}

// The first opening of the process starts the web engine's processes.
void BM_OpenPaymentPage_First(benchmark::State &state) { openings(state); }
BENCHMARK(BM_OpenPaymentPage_First)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Later ones reuse them, as a second payment in one session does.
void BM_OpenPaymentPage_Again(benchmark::State &state) { openings(state); }
BENCHMARK(BM_OpenPaymentPage_Again)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    return webViewBenchMain(argc, argv, "payment_page_open_bench", [&argc, argv] {
        Stand shared;
        stand = &shared;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        // Asked only now: making the profile loads the engine, which the first
        // opening measures.
        QQmlEngine engine;
        std::fprintf(stderr, "web engine %s\n", qPrintable(WebViewProfile::runtimeVersion(engine)));
        stand = nullptr;
        return 0;
    });
}
