// Engine link figures: round trips per second and the latency of one
// getTraffic with the stand-in engine as a real child over loopback, and the
// decode of a 1 MB getConnections reply in a worker. Each is what the caller
// waits, so all report wall time: the calling thread's own CPU time leaves
// out the engine's work and the worker's decode.
//
// The anchors (BM_Raw*) drive a second stand-in engine with the same requests
// as ready-made JSON lines on a bare socket, counting the answers: what the
// socket and the engine allow. The machine is shared, so the link's figure as
// a fraction of its anchor in the same run is the steady one.

#include "common/task/decode_json_task.h"
#include "core/core_service.h"
#include "core/line_splitter.h"
#include "models/core/action.h"
#include "support/qt_tree_path.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

namespace {

QCoreApplication &app() {
    static int argc = 1;
    static char name[] = "core_link_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

CoreService &linkedService() {
    app();
    static CoreService *service = [] {
        CoreServiceOptions o;
        o.corePath = pelko::testing::qTreePath(ENGINE_PATH);
        o.helperPort = 1;  // no helper: the engine is our child
        static CoreService s(o);
        if (!QCoro::waitFor(s.start())) std::abort();
        return &s;
    }();
    return *service;
}

void BM_GetTrafficLatency(benchmark::State &state) {
    auto &service = linkedService();
    for (auto _ : state) {
        auto text = QCoro::waitFor(service.getTraffic(true));
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetTrafficLatency)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Many requests in flight at once, replies paired by id.
void BM_RoundTripsConcurrent(benchmark::State &state) {
    auto &service = linkedService();
    const int batch = int(state.range(0));
    for (auto _ : state) {
        auto all = [&]() -> QCoro::Task<int> {
            std::vector<QCoro::Task<bool>> tasks;
            tasks.reserve(size_t(batch));
            for (int i = 0; i < batch; ++i) tasks.push_back(service.isInit());
            int n = 0;
            for (auto &t : tasks) {
                co_await t;
                ++n;
            }
            co_return n;
        };
        benchmark::DoNotOptimize(QCoro::waitFor(all()));
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_RoundTripsConcurrent)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// A stand-in engine of its own, dialled back to a bare listener.
struct RawEngine {
    QTcpServer server;
    QProcess process;
    QTcpSocket *socket = nullptr;
    QByteArray unread;

    bool start() {
        if (!server.listen(QHostAddress::LocalHost, 0)) return false;
        process.start(pelko::testing::qTreePath(ENGINE_PATH), {QString::number(server.serverPort())});
        if (!server.waitForNewConnection(10'000)) return false;
        socket = server.nextPendingConnection();
        return socket != nullptr;
    }
    ~RawEngine() {
        process.kill();
        process.waitForFinished(5000);
    }

    // Writes the lines and reads until as many answers came back; false when
    // the engine stops answering.
    bool roundTrips(const QByteArray &lines, int count) {
        socket->write(lines);
        int answered = 0;
        while (answered < count) {
            if (socket->bytesAvailable() == 0 && !socket->waitForReadyRead(5000)) return false;
            unread += socket->readAll();
            qsizetype start = 0;
            for (qsizetype end = unread.indexOf('\n'); end >= 0; end = unread.indexOf('\n', start)) {
                // Events carry an empty id; answers carry the request's.
                if (QByteArrayView(unread).sliced(start, end - start).contains("getIsInit#")) ++answered;
                start = end + 1;
            }
            unread.remove(0, start);
        }
        return true;
    }
};

RawEngine &rawEngine() {
    app();
    static RawEngine engine;
    static const bool started = engine.start();
    if (!started) std::abort();
    return engine;
}

QByteArray isInitLines(int count) {
    QByteArray lines;
    for (int i = 0; i < count; ++i) {
        lines +=
            pelko::json::dump(Action{ActionMethod::getIsInit, Json(), QStringLiteral("getIsInit#%1").arg(i)}.toJson());
        lines += '\n';
    }
    return lines;
}

void BM_RawRoundTrip(benchmark::State &state) {
    auto &engine = rawEngine();
    const QByteArray line = isInitLines(1);
    for (auto _ : state)
        if (!engine.roundTrips(line, 1)) state.SkipWithError("the engine stopped answering");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RawRoundTripsConcurrent(benchmark::State &state) {
    auto &engine = rawEngine();
    const int batch = int(state.range(0));
    const QByteArray lines = isInitLines(batch);
    for (auto _ : state)
        if (!engine.roundTrips(lines, batch)) state.SkipWithError("the engine stopped answering");
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_RawRoundTripsConcurrent)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// One request at a time through the link, the same request as the anchors.
void BM_RoundTrip(benchmark::State &state) {
    auto &service = linkedService();
    for (auto _ : state) benchmark::DoNotOptimize(QCoro::waitFor(service.isInit()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

QString connectionsReply(qsizetype targetBytes) {
    Json list = Json::array();
    qsizetype size = 0;
    for (int i = 0; size < targetBytes; ++i) {
        Json c = {{"id", QStringLiteral("c%1").arg(i).toStdString()},
                  {"upload", 1024 * i},
                  {"download", 4096 * i},
                  {"start", "2026-01-01T12:00:00.000Z"},
                  {"chains", {"A", "Main"}},
                  {"rule", "MATCH"},
                  {"rulePayload", ""},
                  {"metadata",
                   {{"network", "tcp"},
                    {"type", "HTTP"},
                    {"host", QStringLiteral("www.example%1.com").arg(i).toStdString()},
                    {"sourceIP", "127.0.0.1"},
                    {"sourcePort", "50000"},
                    {"destinationPort", "443"}}}};
        size += qsizetype(c.dump().size());
        list.push_back(std::move(c));
    }
    return QString::fromStdString(Json{{"connections", list}}.dump());
}

void BM_DecodeConnections1MB(benchmark::State &state) {
    app();
    const QString text = connectionsReply(1 << 20);
    for (auto _ : state) {
        auto r = QCoro::waitFor(decodeJSONTask(text));
        if (!r) std::abort();
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_DecodeConnections1MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// One engine line of state.range(0) MiB (a large configuration answer) as the
// socket hands it over, 64 KiB a read, cut into its line: the work grows with
// the line, not with its square.
void BM_SplitLongLine(benchmark::State &state) {
    const qsizetype size = state.range(0) << 20;
    const QByteArray line = QByteArray(size, 'x') + '\n';
    constexpr qsizetype read = 64 << 10;
    for (auto _ : state) {
        LineSplitter splitter;
        qsizetype lines = 0;
        for (qsizetype at = 0; at < line.size(); at += read)
            lines += splitter.feed(line.sliced(at, std::min(read, line.size() - at))).lines.size();
        if (lines != 1) state.SkipWithError("the line was not cut out");
    }
    state.SetBytesProcessed(state.iterations() * line.size());
}
BENCHMARK(BM_SplitLongLine)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
