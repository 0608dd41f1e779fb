// The profile editor's engine over a generated 5 MB subscription profile, as
// the editor page runs it: the text in a document with no layout of its own,
// each line's colour state found only as far down as the view looks, and the
// lines on screen scanned and laid out with their colours. How long the first
// look at the end takes (every state above it read once), what one screen and
// one keystroke in the middle cost, folds, and find over the whole text. A
// frame at 60 Hz leaves 16.7 ms for a keystroke; the page should open within
// 500 ms. The first look at the end runs at several sizes to place the
// colouring limit. bench/widgets/editor_page_bench measures the page itself.
#include "widgets/editor/find_matches.h"
#include "widgets/editor/fold_ranges.h"
#include "widgets/editor/line_states.h"
#include "widgets/editor/syntax_palette.h"
#include "widgets/editor/syntax_scan.h"
#include "widgets/editor/unmeasured_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

// A profile of the usual shape: settings, a long list of nodes, groups that
// name them and a long list of rules, repeated until `bytes` is reached.
QString subscriptionYaml(qsizetype bytes) {
    QString text = QStringLiteral("mixed-port: 7890\nallow-lan: false\nmode: rule\nlog-level: info\n"
                                  "dns:\n  enable: true\n  nameserver: [223.5.5.5, 'tls://1.1.1.1:853']\n"
                                  "base: &base {udp: true, skip-cert-verify: false}\nproxies:\n");
    text.reserve(bytes + 4096);
    int node = 0;
    while (text.size() < bytes * 6 / 10) {
        const QString n = QString::number(node++);
        text += QStringLiteral("  - name: \"HK ") + n + QStringLiteral("\"  # region node\n") +
                QStringLiteral("    type: ss\n    server: hk") + n + QStringLiteral(".nodes.example.net\n") +
                QStringLiteral("    port: ") + QString::number(10000 + node % 50000) +
                QStringLiteral("\n    cipher: aes-256-gcm\n    password: 'c2VjcmV0LXBhc3N3b3Jk") + n +
                QStringLiteral("'\n    udp: true\n    <<: *base\n") +
                QStringLiteral("    plugin-opts: {mode: websocket, host: cdn.example.com, path: /ws}\n");
    }
    text += QStringLiteral("proxy-groups:\n  - name: Auto\n    type: url-test\n    interval: 300\n    proxies:\n");
    for (int i = 0; i < node && i < 2000; ++i) text += QStringLiteral("      - HK ") + QString::number(i) + u'\n';
    text += QStringLiteral("rules:\n");
    int rule = 0;
    while (text.size() < bytes)
        text +=
            QStringLiteral("  - DOMAIN-SUFFIX,site") + QString::number(rule++) + QStringLiteral(".example.org,Auto\n");
    text += QStringLiteral("  - MATCH,Auto\n");
    return text;
}

const QString &profileOf(qsizetype kilobytes) {
    static QMap<qsizetype, QString> texts;
    auto it = texts.find(kilobytes);
    if (it == texts.end()) it = texts.insert(kilobytes, subscriptionYaml(kilobytes * 1024));
    return *it;
}

constexpr qsizetype fiveMegabytes = 5 * 1024;
// The lines a page of the editor shows.
constexpr int kScreenLines = 60;

// A document as the page holds one, with the colour states it has read so far.
struct Page {
    explicit Page(const QString &text) {
        document.setDocumentLayout(std::make_unique<UnmeasuredLayout>(&document).release());
        document.setPlainText(text);
        QObject::connect(&document, &QTextDocument::contentsChange, [this](int position, int, int) {
            states.forgetFrom(document.findBlock(position).blockNumber());
        });
    }
    [[nodiscard]] int stateBefore(int line) {
        return states.stateBefore(line, [this](int n) { return document.findBlockByNumber(n).text(); });
    }
    // The view's work for the lines from `first` on: state, scan, colours, layout.
    void showFrom(int first) {
        QTextBlock block = document.findBlockByNumber(first);
        for (int i = 0; i < kScreenLines && block.isValid(); ++i, block = block.next()) {
            const QString text = block.text();
            QTextLayout layout(text, font);
            const editor::LineScan scan = editor::scanLine(states.language(), text, stateBefore(block.blockNumber()));
            QList<QTextLayout::FormatRange> ranges;
            ranges.reserve(scan.tokens.size());
            for (const editor::Token &token : scan.tokens)
                ranges.append({int(token.start), int(token.length), editor::formatFor(token.kind)});
            layout.setFormats(ranges);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
                line.setLineWidth(800);
            layout.endLayout();
            benchmark::DoNotOptimize(layout.lineCount());
        }
    }

    QTextDocument document;
    editor::LineStates states{Language::yaml};
    QFont font{QStringLiteral("JetBrains Mono")};
};

// The text in and its folds found: what opening the page costs before the
// first screen.
void BM_OpenWithFolds(benchmark::State &state) {
    const QString &text = profileOf(state.range(0));
    for (auto _ : state) {
        Page page(text);
        const auto folds = editor::foldRanges(Language::yaml, text);
        benchmark::DoNotOptimize(folds.size());
    }
    state.counters["lines"] = double(text.count(u'\n'));
}
BENCHMARK(BM_OpenWithFolds)->Arg(fiveMegabytes)->Unit(benchmark::kMillisecond);

// The first look at the end of a freshly opened text: every line's state is
// read once. This is what grows with the size and places the colouring limit.
void BM_FirstLookAtTheEnd(benchmark::State &state) {
    const QString &text = profileOf(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Page page(text);
        state.ResumeTiming();
        page.showFrom(page.document.blockCount() - kScreenLines);
    }
}
BENCHMARK(BM_FirstLookAtTheEnd)
    ->Arg(1024)
    ->Arg(2 * 1024)
    ->Arg(fiveMegabytes)
    ->Arg(10 * 1024)
    ->Unit(benchmark::kMillisecond);

// One screen in the middle once the states above it are known: a frame's
// colouring work while scrolling.
void BM_ScreenInTheMiddle(benchmark::State &state) {
    Page page(profileOf(fiveMegabytes));
    const int first = page.document.blockCount() / 2;
    page.showFrom(first);
    for (auto _ : state) page.showFrom(first);
}
BENCHMARK(BM_ScreenInTheMiddle)->Unit(benchmark::kMicrosecond);

void BM_FoldRanges(benchmark::State &state) {
    const QString &text = profileOf(fiveMegabytes);
    for (auto _ : state) benchmark::DoNotOptimize(editor::foldRanges(Language::yaml, text).size());
}
BENCHMARK(BM_FoldRanges)->Unit(benchmark::kMillisecond);

// One character typed into (then taken out of) a node in the middle of the
// text with the view there: the edit forgets the states from its line on and
// the screen around it is coloured again.
void BM_KeystrokeInTheMiddle(benchmark::State &state) {
    Page page(profileOf(fiveMegabytes));
    const int line = page.document.blockCount() / 2;
    const int first = line - kScreenLines / 2;
    page.showFrom(first);
    QTextCursor cursor(page.document.findBlockByNumber(line));
    cursor.movePosition(QTextCursor::EndOfBlock);
    bool typed = false;
    for (auto _ : state) {
        if (typed) cursor.deletePreviousChar();
        else cursor.insertText(QStringLiteral("x"));
        typed = !typed;
        page.showFrom(first);
    }
}
BENCHMARK(BM_KeystrokeInTheMiddle)->Unit(benchmark::kMicrosecond);

// The worst keystroke for YAML: "|" after "proxies: " turns the whole node
// list into a block scalar's body (and back). The view at the top colours
// only its screen; the states below are read again when it goes there.
void BM_KeystrokeOpeningABlockScalar(benchmark::State &state) {
    Page page(profileOf(fiveMegabytes));
    QTextCursor cursor = page.document.find(QStringLiteral("proxies:"));
    cursor.clearSelection();
    cursor.insertText(QStringLiteral(" "));
    const int first = std::max(0, cursor.blockNumber() - kScreenLines / 2);
    page.showFrom(first);
    bool typed = false;
    for (auto _ : state) {
        if (typed) cursor.deletePreviousChar();
        else cursor.insertText(QStringLiteral("|"));
        typed = !typed;
        page.showFrom(first);
    }
}
BENCHMARK(BM_KeystrokeOpeningABlockScalar)->Unit(benchmark::kMicrosecond);

void BM_FindPlain(benchmark::State &state) {
    const QString &text = profileOf(fiveMegabytes);
    editor::FindOptions options;
    for (auto _ : state)
        benchmark::DoNotOptimize(editor::findMatches(text, QStringLiteral("hk4242"), options).value().size());
}
BENCHMARK(BM_FindPlain)->Unit(benchmark::kMillisecond);

// A common word: tens of thousands of matches to collect.
void BM_FindManyMatches(benchmark::State &state) {
    const QString &text = profileOf(fiveMegabytes);
    editor::FindOptions options;
    for (auto _ : state)
        benchmark::DoNotOptimize(editor::findMatches(text, QStringLiteral("example"), options).value().size());
}
BENCHMARK(BM_FindManyMatches)->Unit(benchmark::kMillisecond);

void BM_FindPattern(benchmark::State &state) {
    const QString &text = profileOf(fiveMegabytes);
    editor::FindOptions options;
    options.regularExpression = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(editor::findMatches(text, QStringLiteral("port: 1\\d{3}$"), options).value().size());
}
BENCHMARK(BM_FindPattern)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
