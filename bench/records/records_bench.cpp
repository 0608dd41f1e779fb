// Record JSON decoding of the connections list (polled every second) and the
// cost of one application log line.
#include "common/app_path.h"
#include "common/common_print.h"
#include "common/json.h"
#include "models/tracker_info.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Entries differ only in id, upload and download, so entry 2 has the id 5f1c9e2a-2, upload 1236
// and download 98767. The result is text, not a Json value, because the benchmark times the parse
// as well.
std::string connectionsText(int count) {
    // An explicit array, so a count of zero still dumps as [] and not as null.
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        // In nested braces, a list made up solely of pairs that start with a string becomes an
        // object, as for metadata. Chains holds two plain strings and so stays an array.
        list.push_back({{"id", "5f1c9e2a-" + std::to_string(i)},
                        {"upload", 1234 + i},
                        {"download", 98765 + i},
                        {"start", "2026-03-05T14:07:09.120538+08:00"},
                        {"metadata",
                         {{"network", "tcp"},
                          {"type", "Mixed"},
                          {"sourceIP", "127.0.0.1"},
                          {"destinationIP", "93.184.216.34"},
                          {"sourcePort", "51234"},
                          {"destinationPort", "443"},
                          {"host", "www.example.org"},
                          {"dnsMode", "fake-ip"},
                          {"uid", 1000},
                          {"process", "browser"},
                          {"processPath", "/usr/bin/browser"},
                          {"specialProxy", ""},
                          {"specialRules", ""},
                          {"remoteDestination", "93.184.216.34"},
                          {"sourceGeoIP", Json::array()},
                          {"destinationGeoIP", {"US"}},
                          {"sourceIPASN", ""},
                          {"destinationIPASN", "AS15133"}}},
                        {"chains", {"hk-01", "Proxy"}},
                        {"rule", "Match"},
                        {"rulePayload", ""},
                        {"downloadSpeed", 2048},
                        {"uploadSpeed", 512}});
    }
    return list.dump();
}

void BM_DecodeTrackerInfos(benchmark::State &state) {
    const std::string text = connectionsText(int(state.range(0)));
    for (auto _ : state) {
        // The parse belongs in the loop: the figure covers both text to Json and Json to the typed
        // list.
        const Json j = Json::parse(text);
        auto decoded = pelko::json::decode<QList<TrackerInfo>>(j);
        benchmark::DoNotOptimize(decoded);
        if (!decoded.value) state.SkipWithError("decode failed");
    }
    // Counts connections, not lists: with the argument 1000 each iteration adds 1,000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * qint64(text.size()));
}
BENCHMARK(BM_DecodeTrackerInfos)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_LogLine(benchmark::State &state) {
    QTemporaryDir dir;
    // QStandardPaths takes the data location from this variable on Linux, so it is set before the
    // printer exists. The directory is declared before the printer and therefore outlives it.
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    CommonPrint print;
    print.initFile();
    // Two callbacks that do nothing, so the figure holds no listener's work.
    print.attach({[](const Log &) {}, [](const Log &) {}});
    const QString message = QStringLiteral("[GW] request /v1/heartbeat -> 200 in 183 ms");
    // The console line goes to /dev/null during the loop (the write is still
    // made and counted); the report needs the real stdout back afterwards.
    std::fflush(stdout);
    // A second descriptor for the real stdout, taken before dup2 points descriptor 1 elsewhere;
    // without it there would be nothing to restore from.
    const int saved = dup(STDOUT_FILENO);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDOUT_FILENO);
    for (auto _ : state) print.log(message);
    // Flushed while descriptor 1 is still /dev/null. Text left in the stdio buffer would otherwise
    // come out on the real stdout after the restore.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(devnull);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLine);

}  // namespace
