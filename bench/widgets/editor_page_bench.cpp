// The text editor page over a generated subscription profile: the time from
// loading the page to its first frame (the lines on screen laid out and
// coloured, folds found, the gutter drawn), one keystroke in the middle of the
// text up to the frame that shows it, the first jump to the end (which reads
// every line's colour state once), and a search over the whole text. Goals:
// 500 ms to the first frame, 16 ms a keystroke, 50 ms a search.
#include "pages/editor/editor_document.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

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

Host &host() {
    static Host shared;
    return shared;
}

struct OpenPage {
    // `whole`: until the whole text is in (a long one goes in a piece per turn
    // after the first frame); else up to the first frame.
    explicit OpenPage(const QString &text, bool whole = true) : engine(host().engine), window(host().window) {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Pelko/App/EditorPage.qml")));
        if (!component.isReady()) qFatal("%s", qPrintable(component.errorString()));
        page.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("text"), text},
             {QStringLiteral("saveHandler"),
              QVariant::fromValue(engine.evaluate(QStringLiteral("(function () {})")))}})));
        page->setParentItem(window.contentItem());
        page->setSize(QSizeF(760, 760));
        auto *edit = page->findChild<QQuickItem *>(QStringLiteral("editorText"));
        QElapsedTimer limit;
        limit.start();
        while (whole && edit->property("length").toInt() < text.size() && limit.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        drawn = waitForFrame(window);
    }
    QQmlEngine &engine;
    QQuickWindow &window;
    std::unique_ptr<QQuickItem> page;
    bool drawn = false;
};

void BM_PageFirstFrame(benchmark::State &state) {
    const QString &text = profileOf(state.range(0));
    // The page's components compiled once, as after the application's first opening.
    { OpenPage warm(profileOf(1)); }
    for (auto _ : state) {
        auto open = std::make_unique<OpenPage>(text, false);
        if (!open->drawn) state.SkipWithError("no frame");
        // Closing is not opening.
        state.PauseTiming();
        open.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PageFirstFrame)
    ->Arg(512)
    ->Arg(2 * 1024)
    ->Arg(5 * 1024)
    ->Arg(10 * 1024)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Until the last piece of the text is in and drawn; the page answers input
// between the pieces.
void BM_PageWhollyIn(benchmark::State &state) {
    const QString &text = profileOf(state.range(0));
    { OpenPage warm(profileOf(1)); }
    for (auto _ : state) {
        auto open = std::make_unique<OpenPage>(text);
        if (!open->drawn) state.SkipWithError("no frame");
        state.PauseTiming();
        open.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PageWhollyIn)->Arg(2 * 1024)->Arg(5 * 1024)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PageKeystrokeInTheMiddle(benchmark::State &state) {
    OpenPage open(profileOf(state.range(0)));
    auto *edit = open.page->findChild<QQuickItem *>(QStringLiteral("editorText"));
    const int middle = int(profileOf(state.range(0)).size() / 2);
    bool typed = false;
    for (auto _ : state) {
        if (typed) QMetaObject::invokeMethod(edit, "remove", Q_ARG(int, middle), Q_ARG(int, middle + 1));
        else QMetaObject::invokeMethod(edit, "insert", Q_ARG(int, middle), Q_ARG(QString, QStringLiteral("x")));
        typed = !typed;
        if (!waitForFrame(open.window)) state.SkipWithError("no frame");
    }
}
BENCHMARK(BM_PageKeystrokeInTheMiddle)->Arg(512)->Arg(5 * 1024)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PageJumpToTheEnd(benchmark::State &state) {
    const QString &text = profileOf(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto open = std::make_unique<OpenPage>(text);
        auto *edit = open->page->findChild<QQuickItem *>(QStringLiteral("editorText"));
        state.ResumeTiming();
        edit->setProperty("cursorPosition", int(text.size()));
        if (!waitForFrame(open->window)) state.SkipWithError("no frame");
        state.PauseTiming();
        open.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PageJumpToTheEnd)
    ->Arg(2 * 1024)
    ->Arg(5 * 1024)
    ->Arg(10 * 1024)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PageFind(benchmark::State &state) {
    OpenPage open(profileOf(5 * 1024));
    auto *model = open.page->findChild<EditorDocument *>();
    bool other = false;
    for (auto _ : state) {
        model->setQuery(other ? QStringLiteral("site42") : QStringLiteral("site4"));
        other = !other;
        benchmark::DoNotOptimize(model->matchCount());
    }
}
BENCHMARK(BM_PageFind)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
