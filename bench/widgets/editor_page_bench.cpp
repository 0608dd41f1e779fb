// The text editor page over a generated subscription profile: the time from
// loading the page to its first frame (the lines on screen laid out and
// coloured, folds found, the gutter drawn), one keystroke in the middle of the
// text up to the frame that shows it, the first jump to the end (which reads
// every line's colour state once), and a search over the whole text. Goals:
// 500 ms to the first frame, 16 ms a keystroke, 50 ms a search. The sizes run
// past the colouring limit with colours forced on (the second argument), to
// show where the limit belongs; the first frame also runs with them off.
#include "pages/editor/code_view.h"
#include "pages/editor/editor_document.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <limits>
#include <memory>

Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

namespace {

// Settings, many nodes and many rules, as subscriptions usually are.
QString subscriptionYaml(qsizetype bytes) {
    QString text = QStringLiteral("mixed-port: 7890\nmode: rule\nproxies:\n");
    text.reserve(bytes + 4096);
    int node = 0;
    while (text.size() < bytes * 6 / 10) {
        const QString n = QString::number(node++);
        text += QStringLiteral("  - name: \"HK ") + n +
                QStringLiteral("\"  # region node\n    type: ss\n    server: hk") + n +
                QStringLiteral(".nodes.example.net\n    port: 443\n    cipher: aes-256-gcm\n    udp: true\n");
    }
    text += QStringLiteral("rules:\n");
    int rule = 0;
    while (text.size() < bytes)
        text +=
            QStringLiteral("  - DOMAIN-SUFFIX,site") + QString::number(rule++) + QStringLiteral(".example.org,Auto\n");
    return text;
}

const QString &profileOf(qsizetype kilobytes) {
    static QMap<qsizetype, QString> texts;
    auto it = texts.find(kilobytes);
    if (it == texts.end()) it = texts.insert(kilobytes, subscriptionYaml(kilobytes * 1024));
    return *it;
}

// Turns the event loop until the window has drawn a frame, at most 5 s.
bool waitForFrame(QQuickWindow &window) {
    bool drawn = false;
    const auto c = QObject::connect(&window, &QQuickWindow::frameSwapped, [&drawn] { drawn = true; });
    window.update();
    QElapsedTimer limit;
    limit.start();
    while (!drawn && limit.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(c);
    return drawn;
}

// The engine and the window stay from one opening to the next, as in the
// application: only the page is made anew.
struct Host {
    Host() {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        window.resize(760, 760);
        window.show();
        waitForFrame(window);
    }
    QQmlEngine engine;
    QQuickWindow window;
};

// Ended with the application, not after it: a window outliving the
// application object crashed the program on its way out.
Host &host() {
    static std::unique_ptr<Host> shared;
    if (!shared) {
        shared = std::make_unique<Host>();
        qAddPostRoutine([] { shared.reset(); });
    }
    return *shared;
}

// The view's colouring limit for a benchmark's second argument: 1 colours
// any size, 0 none.
qsizetype colourLimit(const benchmark::State &state) {
    return state.range(1) != 0 ? std::numeric_limits<qsizetype>::max() : 0;
}

struct OpenPage {
    // `whole`: until the whole text is in (a long one goes in a piece per turn
    // after the first frame); else up to the first frame.
    explicit OpenPage(const QString &text, bool whole = true, qsizetype limit = CodeView::kColourLimit)
        : engine(host().engine), window(host().window) {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Pelko/App/EditorPage.qml")));
        if (!component.isReady()) qFatal("%s", qPrintable(component.errorString()));
        page.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("text"), text},
             {QStringLiteral("saveHandler"),
              QVariant::fromValue(engine.evaluate(QStringLiteral("(function () {})")))}})));
        page->setParentItem(window.contentItem());
        page->setSize(QSizeF(760, 760));
        view = page->findChild<CodeView *>(QStringLiteral("editorText"));
        view->setColourLimit(limit);
        QElapsedTimer waited;
        waited.start();
        while (whole && view->length() < text.size() && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        drawn = waitForFrame(window);
    }
    QQmlEngine &engine;
    QQuickWindow &window;
    std::unique_ptr<QQuickItem> page;
    CodeView *view = nullptr;
    bool drawn = false;
};

// Sizes in kilobytes, each with colours forced on.
constexpr int kSizes[] = {512, 2 * 1024, 5 * 1024, 8 * 1024, 10 * 1024, 20 * 1024};
void colouredSizes(benchmark::internal::Benchmark *b) {
    for (const int kilobytes : kSizes) b->Args({kilobytes, 1});
}

void BM_PageFirstFrame(benchmark::State &state) {
    const QString &text = profileOf(state.range(0));
    // The page's components compiled once, as after the application's first opening.
    { OpenPage warm(profileOf(1)); }
    for (auto _ : state) {
        auto open = std::make_unique<OpenPage>(text, false, colourLimit(state));
        if (!open->drawn) state.SkipWithError("no frame");
        // Closing is not opening.
        state.PauseTiming();
        open.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PageFirstFrame)
    ->Apply(colouredSizes)
    ->Args({20 * 1024, 0})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Until the last piece of the text is in and drawn; the page answers input
// between the pieces.
void BM_PageWhollyIn(benchmark::State &state) {
    const QString &text = profileOf(state.range(0));
    { OpenPage warm(profileOf(1)); }
    for (auto _ : state) {
        auto open = std::make_unique<OpenPage>(text, true, colourLimit(state));
        if (!open->drawn) state.SkipWithError("no frame");
        state.PauseTiming();
        open.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PageWhollyIn)
    ->Args({2 * 1024, 1})
    ->Args({5 * 1024, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A key at the caret in the middle of the text, on screen, up to the frame
// that shows it: "x" typed (third argument 0) or Backspace taking it out
// again (1), each timed on its own. After Backspace the text is as long as
// the one the page opened with, so the page compares the two to know whether
// the save button stays on.
void BM_PageKeystrokeInTheMiddle(benchmark::State &state) {
    const QString &text = profileOf(state.range(0));
    OpenPage open(text, true, colourLimit(state));
    open.view->forceActiveFocus();
    open.view->setCursorPosition(int(text.indexOf(u'\n', text.size() / 2)));
    if (!waitForFrame(open.window)) state.SkipWithError("no frame");
    const bool timeBackspace = state.range(2) != 0;
    const auto press = [&open](bool backspace) {
        QKeyEvent key(QEvent::KeyPress, backspace ? Qt::Key_Backspace : Qt::Key_X, Qt::NoModifier,
                      backspace ? QString() : QStringLiteral("x"));
        QCoreApplication::sendEvent(open.view, &key);
        return waitForFrame(open.window);
    };
    for (auto _ : state) {
        if (timeBackspace) {
            state.PauseTiming();
            press(false);
            state.ResumeTiming();
            if (!press(true)) state.SkipWithError("no frame");
        } else {
            if (!press(false)) state.SkipWithError("no frame");
            state.PauseTiming();
            press(true);
            state.ResumeTiming();
        }
    }
    if (open.view->length() != text.size()) state.SkipWithError("the keys did not reach the text");
}
BENCHMARK(BM_PageKeystrokeInTheMiddle)
    ->Apply([](benchmark::internal::Benchmark *b) {
        for (const int backspace : {0, 1}) {
            for (const int kilobytes : kSizes) b->Args({kilobytes, 1, backspace});
            b->Args({20 * 1024, 0, backspace});
        }
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PageJumpToTheEnd(benchmark::State &state) {
    const QString &text = profileOf(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto open = std::make_unique<OpenPage>(text, true, colourLimit(state));
        state.ResumeTiming();
        open->view->setCursorPosition(int(text.size()));
        if (!waitForFrame(open->window)) state.SkipWithError("no frame");
        state.PauseTiming();
        open.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PageJumpToTheEnd)->Apply(colouredSizes)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PageFind(benchmark::State &state) {
    OpenPage open(profileOf(state.range(0)), true, colourLimit(state));
    auto *model = open.page->findChild<EditorDocument *>();
    bool other = false;
    for (auto _ : state) {
        model->setQuery(other ? QStringLiteral("site42") : QStringLiteral("site4"));
        other = !other;
        benchmark::DoNotOptimize(model->matchCount());
    }
}
BENCHMARK(BM_PageFind)->Apply(colouredSizes)->Unit(benchmark::kMillisecond);

}  // namespace
