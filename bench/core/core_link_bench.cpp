// Engine link figures: round trips per second and the latency of one
// getTraffic with the stand-in engine as a real child over loopback, and the
// decode of a 1 MB getConnections reply in a worker. Each is what the caller
// waits, so all report wall time: the calling thread's own CPU time leaves
// out the engine's work and the worker's decode.
//
// The anchors (BM_Raw*) drive the same peer with the same requests as
// ready-made JSON lines on a bare socket, counting the answers: what the
// socket and the peer allow. The machine is shared, so the link's figure as a
// fraction of its anchor in the same run is the steady one.
//
// Two peers: the stand-in engine (BM_RoundTrip*, BM_RawRoundTrip*), which
// parses each line and writes each answer on its own and so bounds both the
// link and its anchor; and an echo peer (BM_Echo*, BM_RawEcho*) that answers
// a read's lines in one write without parsing them, against which the
// client's own cost per request shows. The echo benchmarks measure their
// anchor right after their own run and print the share (of_anchor). Goals
// against the echo peer: 200,000 round trips a second with 100 in flight and
// at least a tenth of the anchor (which writes the 100 lines at once and
// makes nothing per answer); 15,000 with one and at least half the anchor
// (one wake-up of the event loop each way bounds both).

#include "common/task/decode_json_task.h"
#include "core/core_service.h"
#include "core/engine_reply.h"
#include "core/line_splitter.h"
#include "models/core/action.h"
#include "platform/alt_signal_stack.h"
#include "support/qt_tree_path.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

// A peer that answers every request line with `true` under the line's
// method and id, read from the text without a parse, and writes the answers
// to one read in one write: as cheap as an answer can be, so that what a
// round trip costs beyond it is the client's. It dials a listener as the
// engine does, and serves on a thread of its own.
class EchoPeer {
public:
    EchoPeer() = default;
    EchoPeer(const EchoPeer &) = delete;
    EchoPeer &operator=(const EchoPeer &) = delete;
    ~EchoPeer() {
        if (_fd >= 0) ::shutdown(_fd, SHUT_RDWR);
        if (_thread.joinable()) _thread.join();
        if (_fd >= 0) ::close(_fd);
    }

    bool connectTo(quint16 port) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (_fd < 0) return false;
        const int one = 1;
        ::setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(_fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) return false;
        _thread = std::thread([this] { serve(); });
        return true;
    }

private:
    void serve() {
        AltSignalStack::ensureForThisThread();
        std::vector<char> buffer(64 * 1024);
        std::string pending;
        std::string out;
        for (;;) {
            const ssize_t n = ::read(_fd, buffer.data(), buffer.size());
            if (n <= 0) return;
            pending.append(buffer.data(), size_t(n));
            size_t start = 0;
            for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
                answer(std::string_view(pending).substr(start, end - start), out);
                start = end + 1;
            }
            pending.erase(0, start);
            for (size_t sent = 0; sent < out.size();) {
                const ssize_t w = ::write(_fd, out.data() + sent, out.size() - sent);
                if (w <= 0) return;
                sent += size_t(w);
            }
            out.clear();
        }
    }
    // The text after `key` up to the next quote.
    static std::string_view textAfter(std::string_view line, std::string_view key) {
        const size_t at = line.find(key);
        if (at == std::string_view::npos) return {};
        const size_t from = at + key.size();
        const size_t to = line.find('"', from);
        return to == std::string_view::npos ? std::string_view() : line.substr(from, to - from);
    }
    static void answer(std::string_view line, std::string &out) {
        const std::string_view id = textAfter(line, R"("id":")");
        if (id.empty()) return;
        out += R"({"method":")";
        out += textAfter(line, R"("method":")");
        out += R"(","data":true,"id":")";
        out += id;
        out += "\"}\n";
    }

    int _fd = -1;
    std::thread _thread;
};

// The link with the echo peer attached in place of an engine.
CoreService &echoedService() {
    app();
    static EchoPeer peer;
    static CoreService *service = [] {
        CoreServiceOptions o;
        o.corePath = QStringLiteral("/nonexistent/engine");
        o.helperPort = 1;
        static CoreService s(o);
        const auto port = QCoro::waitFor(s.listenPort());
        if (!port || !peer.connectTo(*port) || !QCoro::waitFor(s.waitAttached())) std::abort();
        return &s;
    }();
    return *service;
}

// Bare lines to a peer dialled back to a bare listener.
struct RawLink {
    QTcpServer server;
    QTcpSocket *socket = nullptr;
    QByteArray unread;

    bool accept() {
        if (!server.waitForNewConnection(10'000)) return false;
        socket = server.nextPendingConnection();
        return socket != nullptr;
    }

    // Writes the lines and reads until as many answers came back; false when
    // the peer stops answering.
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

// A stand-in engine of its own.
struct RawEngine : RawLink {
    QProcess process;

    bool start() {
        if (!server.listen(QHostAddress::LocalHost, 0)) return false;
        process.start(pelko::testing::qTreePath(ENGINE_PATH), {QString::number(server.serverPort())});
        return accept();
    }
    ~RawEngine() {
        process.kill();
        process.waitForFinished(5000);
    }
};

// An echo peer of its own.
struct RawEcho : RawLink {
    EchoPeer peer;

    bool start() {
        return server.listen(QHostAddress::LocalHost, 0) && peer.connectTo(server.serverPort()) && accept();
    }
};

// One raw link of each kind for the whole run, started on first use.
template <class Raw>
Raw &startedOnce() {
    app();
    static Raw raw;
    static const bool started = raw.start();
    if (!started) std::abort();
    return raw;
}

RawEngine &rawEngine() { return startedOnce<RawEngine>(); }
RawEcho &rawEcho() { return startedOnce<RawEcho>(); }

QByteArray isInitLines(int count) {
    QByteArray lines;
    for (int i = 0; i < count; ++i) {
        lines +=
            pelko::json::dump(Action{ActionMethod::getIsInit, Json(), QStringLiteral("getIsInit#%1").arg(i)}.toJson());
        lines += '\n';
    }
    return lines;
}

// Raw JSON lines to a peer, `batch` in flight: the anchor for the link.
template <class Peer>
void rawRoundTrips(benchmark::State &state, Peer &peer, int batch) {
    const QByteArray lines = isInitLines(batch);
    for (auto _ : state)
        if (!peer.roundTrips(lines, batch)) state.SkipWithError("the peer stopped answering");
    state.SetItemsProcessed(state.iterations() * batch);
}

void BM_RawRoundTrip(benchmark::State &state) { rawRoundTrips(state, rawEngine(), 1); }
BENCHMARK(BM_RawRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RawRoundTripsConcurrent(benchmark::State &state) { rawRoundTrips(state, rawEngine(), int(state.range(0))); }
BENCHMARK(BM_RawRoundTripsConcurrent)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// One request at a time through the link, the same request as the anchors.
void BM_RoundTrip(benchmark::State &state) {
    auto &service = linkedService();
    for (auto _ : state) benchmark::DoNotOptimize(QCoro::waitFor(service.isInit()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The echo anchor's rate for `batch` lines at a time, measured for a fifth
// of a second right after the link's own run: the link's figure as a share of
// it is the figure to read on a busy machine.
double echoAnchorPerSecond(int batch) {
    auto &echo = rawEcho();
    const QByteArray lines = isInitLines(batch);
    QElapsedTimer clock;
    clock.start();
    qint64 done = 0;
    while (clock.nsecsElapsed() < 200'000'000) {
        if (!echo.roundTrips(lines, batch)) return 0;
        done += batch;
    }
    return double(done) * 1e9 / double(clock.nsecsElapsed());
}

void reportAgainstAnchor(benchmark::State &state, int batch, double seconds) {
    const double rate = seconds > 0 ? double(state.iterations() * batch) / seconds : 0;
    const double anchor = echoAnchorPerSecond(batch);
    state.counters["anchor_per_second"] = anchor;
    state.counters["of_anchor"] = anchor > 0 ? rate / anchor : 0;
}

// The anchors and the link again, with the echo peer.
void BM_RawEchoRoundTrip(benchmark::State &state) { rawRoundTrips(state, rawEcho(), 1); }
BENCHMARK(BM_RawEchoRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_EchoRoundTrip(benchmark::State &state) {
    auto &service = echoedService();
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) benchmark::DoNotOptimize(QCoro::waitFor(service.isInit()));
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    state.SetItemsProcessed(state.iterations());
    reportAgainstAnchor(state, 1, seconds);
}
BENCHMARK(BM_EchoRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RawEchoRoundTripsConcurrent(benchmark::State &state) { rawRoundTrips(state, rawEcho(), int(state.range(0))); }
BENCHMARK(BM_RawEchoRoundTripsConcurrent)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EchoRoundTripsConcurrent(benchmark::State &state) {
    auto &service = echoedService();
    const int batch = int(state.range(0));
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        auto all = [&]() -> QCoro::Task<int> {
            std::vector<QCoro::Task<bool>> tasks;
            tasks.reserve(size_t(batch));
            for (int i = 0; i < batch; ++i) tasks.push_back(service.isInit());
            int n = 0;
            for (auto &t : tasks)
                if (co_await t) ++n;
            co_return n;
        };
        if (QCoro::waitFor(all()) != batch) state.SkipWithError("a request had no answer");
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    state.SetItemsProcessed(state.iterations() * batch);
    reportAgainstAnchor(state, batch, seconds);
}
BENCHMARK(BM_EchoRoundTripsConcurrent)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// One reply line as the link reads it (its method, id and code straight from
// the text, a document for its data alone), beside the same line read as a
// general JSON document taken apart into the reply (the anchor, printed as
// anchor_per_second; of_anchor is the link's rate over it).
void BM_ReadReplyLine(benchmark::State &state) {
    const QByteArray line = R"({"method":"getIsInit","data":true,"id":"getIsInit#1734000000000000abcdefgh","code":0})";
    const std::string_view text(line.constData(), size_t(line.size()));
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        auto read = readEngineLine(line);
        if (!read) std::abort();
        benchmark::DoNotOptimize(read);
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    clock.restart();
    qint64 anchored = 0;
    while (clock.nsecsElapsed() < 200'000'000) {
        auto parsed = pelko::json::parse(text);
        if (!parsed.value) std::abort();
        auto reply = ActionResult::fromJson(std::move(*parsed.value));
        benchmark::DoNotOptimize(reply);
        ++anchored;
    }
    const double anchor = double(anchored) * 1e9 / double(clock.nsecsElapsed());
    const double rate = seconds > 0 ? double(state.iterations()) / seconds : 0;
    state.counters["anchor_per_second"] = anchor;
    state.counters["of_anchor"] = anchor > 0 ? rate / anchor : 0;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadReplyLine)->Unit(benchmark::kNanosecond);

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
