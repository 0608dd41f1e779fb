// The profile editor's engine over a generated 5 MB subscription profile: how
// long a document takes to open coloured with its folds found, what one
// keystroke in its middle costs, and find over the whole of it. A frame at
// 60 Hz leaves 16.7 ms for a keystroke; the page should open within 500 ms.
// The opening benchmark runs at several sizes to place the highlighting limit.
#include "widgets/editor/find_matches.h"
#include "widgets/editor/fold_ranges.h"
#include "widgets/editor/syntax_highlighter.h"

#include <QGuiApplication>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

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

// The document as the editor opens it: text in, every block coloured, folds
// found, before the document has a layout.
void BM_OpenHighlighted(benchmark::State &state) {
    const QString &text = profileOf(state.range(0));
    for (auto _ : state) {
        QTextDocument document;
        document.setPlainText(text);
        editor::SyntaxHighlighter highlighter(&document, Language::yaml, text.size() + 1);
        // The highlighter colours the whole document on the event loop's next turn.
        QCoreApplication::processEvents();
        const auto folds = editor::foldRanges(Language::yaml, text);
        benchmark::DoNotOptimize(folds.size());
    }
    state.counters["lines"] = double(text.count(u'\n'));
}
BENCHMARK(BM_OpenHighlighted)
    ->Arg(1024)
    ->Arg(2 * 1024)
    ->Arg(fiveMegabytes)
    ->Arg(10 * 1024)
    ->Unit(benchmark::kMillisecond);

// The same pass over a document that already has a layout (as under a view):
// every coloured line makes the layout work again, and the cost grows far
// faster than the text. The page must colour before it lays out, or keep to
// the limit.
void BM_HighlightLaidOut(benchmark::State &state) {
    const QString &text = profileOf(state.range(0));
    for (auto _ : state) {
        QTextDocument document;
        document.documentLayout();
        document.setPlainText(text);
        editor::SyntaxHighlighter highlighter(&document, Language::yaml, text.size() + 1);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(document.blockCount());
    }
}
BENCHMARK(BM_HighlightLaidOut)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

// The same without colours: what is left above the highlighting limit.
void BM_OpenPlain(benchmark::State &state) {
    const QString &text = profileOf(state.range(0));
    for (auto _ : state) {
        QTextDocument document;
        document.setPlainText(text);
        benchmark::DoNotOptimize(document.blockCount());
    }
}
BENCHMARK(BM_OpenPlain)->Arg(fiveMegabytes)->Unit(benchmark::kMillisecond);

void BM_FoldRanges(benchmark::State &state) {
    const QString &text = profileOf(fiveMegabytes);
    for (auto _ : state) benchmark::DoNotOptimize(editor::foldRanges(Language::yaml, text).size());
}
BENCHMARK(BM_FoldRanges)->Unit(benchmark::kMillisecond);

// One character typed into (then taken out of) a node in the middle of a
// coloured document: the highlighter recolours that line and goes on only
// while line states change.
void BM_KeystrokeInTheMiddle(benchmark::State &state) {
    const QString &text = profileOf(fiveMegabytes);
    QTextDocument document;
    document.setPlainText(text);
    editor::SyntaxHighlighter highlighter(&document, Language::yaml, text.size() + 16);
    QCoreApplication::processEvents();
    // Laid out as under a view (the document reports edits to its highlighter
    // only then), and the whole layout done before the keystrokes count.
    document.documentLayout()->documentSize();
    const QTextBlock middle = document.findBlockByNumber(document.blockCount() / 2);
    QTextCursor cursor(middle);
    cursor.movePosition(QTextCursor::EndOfBlock);
    bool typed = false;
    for (auto _ : state) {
        if (typed) cursor.deletePreviousChar();
        else cursor.insertText(QStringLiteral("x"));
        typed = !typed;
    }
}
BENCHMARK(BM_KeystrokeInTheMiddle)->Unit(benchmark::kMicrosecond);

// The same keystroke with no highlighter: what the document's own layout costs.
void BM_KeystrokeInTheMiddleUncoloured(benchmark::State &state) {
    const QString &text = profileOf(fiveMegabytes);
    QTextDocument document;
    document.setPlainText(text);
    document.documentLayout()->documentSize();
    QTextCursor cursor(document.findBlockByNumber(document.blockCount() / 2));
    cursor.movePosition(QTextCursor::EndOfBlock);
    bool typed = false;
    for (auto _ : state) {
        if (typed) cursor.deletePreviousChar();
        else cursor.insertText(QStringLiteral("x"));
        typed = !typed;
    }
}
BENCHMARK(BM_KeystrokeInTheMiddleUncoloured)->Unit(benchmark::kMicrosecond);

// The worst keystroke for YAML: "|" after "proxies: " turns the whole node
// list into a block scalar's body (and back), recolouring most of the document.
void BM_KeystrokeOpeningABlockScalar(benchmark::State &state) {
    const QString &text = profileOf(fiveMegabytes);
    QTextDocument document;
    document.setPlainText(text);
    editor::SyntaxHighlighter highlighter(&document, Language::yaml, text.size() + 16);
    QCoreApplication::processEvents();
    // Laid out as under a view (the document reports edits to its highlighter
    // only then), and the whole layout done before the keystrokes count.
    document.documentLayout()->documentSize();
    QTextCursor cursor = document.find(QStringLiteral("proxies:"));
    cursor.clearSelection();
    cursor.insertText(QStringLiteral(" "));
    bool typed = false;
    for (auto _ : state) {
        if (typed) cursor.deletePreviousChar();
        else cursor.insertText(QStringLiteral("|"));
        typed = !typed;
    }
}
BENCHMARK(BM_KeystrokeOpeningABlockScalar)->Unit(benchmark::kMillisecond);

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
