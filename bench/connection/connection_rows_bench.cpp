// The connections page's refresh against a raw parse of the same reply, in
// the same run: the engine's getConnections text decoded into records and
// placed into the page's rows, a second after the same connections were shown
// (their traffic grew, a few came and went). Counters: the reply's size, and
// the rows each refresh told the view about (only those are evaluated again
// by their bindings).

#include "common/json.h"
#include "models/tracker_info.h"
#include "views/connection/tracker_filter_state.h"

#include <benchmark/benchmark.h>

#include <QList>
#include <QString>

#include <string>

namespace {

// `count` connections, the traffic of one in ten grown by `second`; the oldest
// `second` ones closed and as many new ones opened at the end.
std::string reply(int count, int second) {
    Json list = Json::array();
    for (int n = second; n < count + second; ++n) {
        list.push_back({{"id", "5f1c9e2a-7b3d-4c11-9e0f-" + std::to_string(100000 + n)},
                        {"upload", 1234 + n * 7 + (n % 10 == 0 ? second * 4096 : 0)},
                        {"download", 98765 + n * 13 + (n % 10 == 0 ? second * 65536 : 0)},
                        {"start", "2026-03-05T14:07:09.120538+08:00"},
                        {"metadata",
                         {{"network", "tcp"},
                          {"type", "Mixed"},
                          {"sourceIP", "127.0.0.1"},
                          {"destinationIP", "93.184.216." + std::to_string(n % 250)},
                          {"sourcePort", std::to_string(40000 + n % 20000)},
                          {"destinationPort", "443"},
                          {"host", "svc" + std::to_string(n) + ".example.org"},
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
                        {"rulePayload", ""}});
    }
    return Json{{"downloadTotal", 1}, {"uploadTotal", 1}, {"connections", std::move(list)}}.dump();
}

QList<TrackerInfo> decode(const std::string &text) {
    const auto parsed = pelko::json::parse(QString::fromStdString(text));
    if (!parsed.value) return {};
    const Json *list = pelko::json::field(*parsed.value, "connections");
    auto decoded = pelko::json::decode<QList<TrackerInfo>>(*list);
    return decoded.value ? std::move(*decoded.value) : QList<TrackerInfo>{};
}

// The JSON library alone on the same text, as the yardstick.
void BM_ParseOnly(benchmark::State &state) {
    const std::string text = reply(int(state.range(0)), 1);
    for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
    state.counters["reply_kb"] = double(text.size()) / 1024;
}
BENCHMARK(BM_ParseOnly)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);

// Text to records, as the engine link decodes a reply.
void BM_DecodeReply(benchmark::State &state) {
    const std::string text = reply(int(state.range(0)), 1);
    for (auto _ : state) benchmark::DoNotOptimize(decode(text));
    state.counters["reply_kb"] = double(text.size()) / 1024;
}
BENCHMARK(BM_DecodeReply)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);

// Text to the page's rows: the decode, the filter and the in-place placement
// over the rows of the second before.
void BM_RefreshPage(benchmark::State &state) {
    const int count = int(state.range(0));
    const std::string before = reply(count, 0);
    const std::string now = reply(count, 1);
    TrackerFilterState page(false);
    double touched = 0;
    for (auto _ : state) {
        state.PauseTiming();
        page.setEntries(decode(before));
        state.ResumeTiming();
        page.setEntries(decode(now));
        touched = page.rows().lastTouched();
    }
    state.counters["reply_kb"] = double(now.size()) / 1024;
    state.counters["rows_told"] = touched;
}
BENCHMARK(BM_RefreshPage)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The placement alone, the records already decoded.
void BM_PlaceRows(benchmark::State &state) {
    const int count = int(state.range(0));
    const QList<TrackerInfo> before = decode(reply(count, 0));
    const QList<TrackerInfo> now = decode(reply(count, 1));
    TrackerFilterState page(false);
    double touched = 0;
    for (auto _ : state) {
        state.PauseTiming();
        page.setEntries(before);
        state.ResumeTiming();
        page.setEntries(now);
        touched = page.rows().lastTouched();
    }
    state.counters["rows_told"] = touched;
}
BENCHMARK(BM_PlaceRows)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
