// The connections page's refresh against a raw parse of the same reply, in
// the same run: the engine's getConnections text decoded into records and
// placed into the page's rows, a second after the same connections were shown
// (their traffic grew, a few came and went). Counters: the reply's size, and
// the rows each refresh told the view about (only those are evaluated again
// by their bindings). And a request arriving at the full requests ring, beside
// copying that ring (what each arrival cost while the ring was copied).

#include "connections_reply_text.h"

#include "common/json.h"
#include "core/connections_reply.h"
#include "models/tracker_info.h"
#include "providers/app/app_cells.h"
#include "views/connection/tracker_filter_state.h"

#include <benchmark/benchmark.h>

#include <QList>
#include <QString>

#include <string>

namespace {

using pelko::bench::connectionsReply;

QList<TrackerInfo> decode(const std::string &text) {
    auto read = ConnectionsReply::read(text);
    return read.value ? std::move(*read.value) : QList<TrackerInfo>{};
}

// Every row's texts but the age, as the worker makes them beside the decode.
QList<TrackerRow> prepare(const QList<TrackerInfo> &infos) {
    QList<TrackerRow> rows;
    rows.reserve(infos.size());
    for (const TrackerInfo &info : infos) rows.append(TrackerRowText::prepared(info));
    return rows;
}

// The JSON library alone on the same text, as the yardstick.
void BM_ParseOnly(benchmark::State &state) {
    const std::string text = connectionsReply(int(state.range(0)), 1);
    for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
    state.counters["reply_kb"] = double(text.size()) / 1024;
}
BENCHMARK(BM_ParseOnly)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);

// Text to records, as the engine link decodes a reply.
void BM_DecodeReply(benchmark::State &state) {
    const std::string text = connectionsReply(int(state.range(0)), 1);
    for (auto _ : state) benchmark::DoNotOptimize(decode(text));
    state.counters["reply_kb"] = double(text.size()) / 1024;
}
BENCHMARK(BM_DecodeReply)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The same through a whole parsed document and the record reader, as the
// answer was read before the direct reader.
void BM_DecodeThroughDocument(benchmark::State &state) {
    const std::string text = connectionsReply(int(state.range(0)), 1);
    for (auto _ : state) benchmark::DoNotOptimize(ConnectionsReply::readThroughDocument(text));
    state.counters["reply_kb"] = double(text.size()) / 1024;
}
BENCHMARK(BM_DecodeThroughDocument)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The worker's whole job for one refresh: the decode and the rows' texts.
void BM_WorkerDecodeAndTexts(benchmark::State &state) {
    const std::string text = connectionsReply(int(state.range(0)), 1);
    for (auto _ : state) {
        QList<TrackerInfo> infos = decode(text);
        benchmark::DoNotOptimize(prepare(infos));
    }
    state.counters["reply_kb"] = double(text.size()) / 1024;
}
BENCHMARK(BM_WorkerDecodeAndTexts)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);

// Text to the page's rows: the decode, the filter and the in-place placement
// over the rows of the second before.
void BM_RefreshPage(benchmark::State &state) {
    const int count = int(state.range(0));
    const std::string before = connectionsReply(count, 0);
    const std::string now = connectionsReply(count, 1);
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
    const QList<TrackerInfo> before = decode(connectionsReply(count, 0));
    const QList<TrackerInfo> now = decode(connectionsReply(count, 1));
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

// The placement of rows whose texts the worker made: what a refresh costs
// the interface thread.
void BM_PlacePreparedRows(benchmark::State &state) {
    const int count = int(state.range(0));
    const QList<TrackerInfo> before = decode(connectionsReply(count, 0));
    const QList<TrackerInfo> now = decode(connectionsReply(count, 1));
    const QList<TrackerRow> beforeRows = prepare(before), nowRows = prepare(now);
    TrackerFilterState page(false);
    double touched = 0;
    for (auto _ : state) {
        state.PauseTiming();
        page.setEntries(before, beforeRows);
        state.ResumeTiming();
        page.setEntries(now, nowRows);
        touched = page.rows().lastTouched();
    }
    state.counters["rows_told"] = touched;
}
BENCHMARK(BM_PlacePreparedRows)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);

// One second of the UI thread with both live pages open, 5,000 connections and
// 1,000 requests a second: the connections page placing a refresh the worker
// decoded and wrote the texts of, a thousand request events reaching the ring, and the requests page
// applying the ring every 300 ms (its throttle). The time per iteration is the
// UI thread's busy time per second (10 ms = 1 % of a core); rows_told are the
// rows whose bindings were evaluated again in that second.
void BM_UiThreadSecond(benchmark::State &state) {
    const int count = 5000;
    const QList<TrackerInfo> arrivals = decode(connectionsReply(3000, 0));
    AppCells cells;
    TrackerFilterState connections(false);
    TrackerFilterState requests(true);
    double touched = 0;
    qsizetype next = 0;
    const std::string beforeText = connectionsReply(count, 0);
    const std::string nowText = connectionsReply(count, 1);
    for (auto _ : state) {
        // Records of their own, as each refresh brings: the ones replaced are
        // freed on this thread.
        state.PauseTiming();
        QList<TrackerInfo> before = decode(beforeText);
        connections.setEntries(before, prepare(before));
        QList<TrackerInfo> now = decode(nowText);
        QList<TrackerRow> nowRows = prepare(now);
        state.ResumeTiming();
        connections.setEntries(std::move(now), std::move(nowRows));
        touched = connections.rows().lastTouched();
        for (int n = 1; n <= 1000; ++n) {
            cells.addRequest(arrivals.at(next));
            next = (next + 1) % arrivals.size();
            if (n % 300 != 0 && n != 1000) continue;
            QList<TrackerInfo> ring = cells.requestsProvider.value()->list();
            if (ring == requests.state().trackerInfos) continue;
            requests.setEntries(std::move(ring));
            touched += requests.rows().lastTouched();
        }
    }
    state.counters["rows_told"] = touched;
}
BENCHMARK(BM_UiThreadSecond)->Unit(benchmark::kMillisecond);

// One request event reaching the application's requests ring, already full.
void BM_AddRequest(benchmark::State &state) {
    const TrackerInfo info = decode(connectionsReply(1, 0)).constFirst();
    AppCells cells;
    const qsizetype capacity = cells.requestsProvider.value()->maxLength();
    for (qsizetype i = 0; i < capacity; ++i) cells.addRequest(info);
    for (auto _ : state) cells.addRequest(info);
    state.counters["ring"] = double(cells.requestsProvider.value()->size());
}
BENCHMARK(BM_AddRequest)->Unit(benchmark::kMicrosecond);

// A full ring's records copied once: the yardstick of a copy per arrival.
void BM_CopyFullRing(benchmark::State &state) {
    const TrackerInfo info = decode(connectionsReply(1, 0)).constFirst();
    const QList<TrackerInfo> ring(AppCells().requestsProvider.value()->maxLength(), info);
    for (auto _ : state) {
        QList<TrackerInfo> copy(ring.cbegin(), ring.cend());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyFullRing)->Unit(benchmark::kMicrosecond);

}  // namespace
