// The scheduler's hot paths at their largest inputs: a policy of 512 nodes and
// 2,048 routes, an identity manifest of 2,048 bindings checked against 2,048
// and 10,000 proxies, the receipts outbox with 4,096 stored records (about 1 MiB), and
// both node rankers over 1,000 nodes (they run again on every change).
#include "manager/scheduler/node_ranking.h"
#include "manager/scheduler/scheduler_identity.h"
#include "manager/scheduler/scheduler_policy.h"
#include "manager/scheduler/scheduler_receipts.h"
#include "manager/scheduler/scheduler_text.h"
#include "manager/scheduler/smart_select.h"
#include "support/task_await.h"
#include "support/temp_home.h"

#include <benchmark/benchmark.h>

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Pads with zeros on the left to a fixed width: hex(255, 4) gives 00ff. A number longer than
// `digits` is kept whole, so different numbers never give the same id.
std::string hex(int n, int digits) { return QByteArray::number(n, 16).rightJustified(digits, '0').toStdString(); }

// The fields that node and route entries share; the caller adds the ids. Nothing is excluded or
// avoided, so both reason lists are empty, written as Json::array() because empty braces would
// give null.
Json ruleEntry(double weight) {
    return Json{{"weight", weight},
                {"hard_exclude", false},
                {"soft_avoid", false},
                {"hard_reasons", Json::array()},
                {"soft_reasons", Json::array()}};
}

// Both the policy body and the scope its state is created with come from here, which keeps the two
// equal.
Json scopeJson() {
    return Json{{"geo", "de"}, {"asn", "3320"}, {"platform", "windows"}, {"brand", "pelko"}, {"cohort", "c1"}};
}

// All times hang on `now`: the policy was generated 10 seconds before it and expires 590 seconds
// after it, a life of 600 seconds.
Json bigPolicy(qint64 now) {
    Json nodes = Json::array();
    for (int i = 0; i < 512; ++i) {
        Json n = ruleEntry(0.5);
        n["node_id"] = hex(i, 32);
        nodes.push_back(std::move(n));
    }
    Json routes = Json::array();
    for (int i = 0; i < 2048; ++i) {
        Json r = ruleEntry(0.25);
        // Route numbers start at 100000 (186a0 in hex), clear of the node numbers 0 to 511, so no
        // route shares an id with a node.
        r["route_id"] = hex(100000 + i, 32);
        // Wraps around the nodes, which gives each one four routes: routes 5, 517, 1029 and 1541
        // all belong to node 5. Every route therefore names a node that is in the list.
        r["node_id"] = hex(i % 512, 32);
        routes.push_back(std::move(r));
    }
    return Json{{"v", 2},
                {"server_time", now},
                {"context", "ctx"},
                {"scope", scopeJson()},
                {"weight_semantics", "relative_max_one"},
                {"revision", 1},
                {"updated_at", now - 10},
                {"status", "active"},
                {"nodes", nodes},
                {"route_semantics", "node_route_min_v1"},
                {"routes", routes},
                {"snapshot_id", hex(7, 64)},
                {"policy_version", "p1"},
                {"evidence_at", now - 10},
                {"generated_at", now - 10},
                {"expires_at", now + 590}};
}

// Times the whole path from raw Json, checks included. Each round creates its own state, so no
// ingest meets a policy left by the round before; that creation is part of the figure.
void BM_PolicyIngest(benchmark::State &state) {
    const Json policy = bigPolicy(scheduler::wallSeconds());
    const auto scope = *SchedulerScope::fromJson(scopeJson());
    for (auto _ : state) {
        auto s = SchedulerPolicyState::create(scope);
        if (!s->ingest(policy, 0)) state.SkipWithError("policy refused");
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_PolicyIngest)->Unit(benchmark::kMillisecond);

// The two halves of acceptInWorker: the checks made in a worker, and what is
// left for the UI thread once they are done.
void BM_PolicyPrepareInWorker(benchmark::State &state) {
    // Built once outside the loop, so making the Json is not timed.
    const Json policy = bigPolicy(scheduler::wallSeconds());
    for (auto _ : state) benchmark::DoNotOptimize(SchedulerPolicyState::prepare(policy));
}
BENCHMARK(BM_PolicyPrepareInWorker)->Unit(benchmark::kMillisecond);

void BM_PolicyApplyOnUiThread(benchmark::State &state) {
    // The draft is prepared once, ahead of the loop, and every round applies the same one. What
    // remains in the figure is creating the state and ingesting the draft.
    const auto draft = SchedulerPolicyState::prepare(bigPolicy(scheduler::wallSeconds()));
    const auto scope = *SchedulerScope::fromJson(scopeJson());
    for (auto _ : state) {
        auto s = SchedulerPolicyState::create(scope);
        if (!s->ingest(*draft, 0)) state.SkipWithError("policy refused");
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_PolicyApplyOnUiThread)->Unit(benchmark::kMicrosecond);

// One set of proxies in two forms. The manifest benchmarks hold one against the other, so both
// must describe the same proxies.
struct Subscription {
    QString text;
    Json config;  // the engine's reading of it, and the applied configuration alike
};

// `proxies` proxies, the first 2,048 bound.
Subscription bigSubscription(int proxyCount) {
    QString yaml = u"proxies:\n"_s;
    Json proxies = Json::array();
    Json bindings = Json::array();
    for (int i = 0; i < proxyCount; ++i) {
        const QString name = u"n"_s + QString::number(i);
        // Each value written here is repeated in the Json entry below; change the two together.
        yaml +=
            u"  - {name: "_s + name + u", type: vless, server: s"_s + QString::number(i) +
            u".example, port: 443, uuid: \"0000-1111\", tls: true, network: ws, ws-opts: {path: /p, headers: {Host: h.example}}}\n"_s;
        proxies.push_back({{"name", name.toStdString()},
                           {"type", "vless"},
                           {"server", QString(u"s"_s + QString::number(i) + u".example"_s).toStdString()},
                           {"port", 443},
                           {"uuid", "0000-1111"},
                           {"tls", true},
                           {"network", "ws"},
                           {"ws-opts", {{"path", "/p"}, {"headers", {{"Host", "h.example"}}}}}});
        // The payload is capped at 128 KiB: 2,048 bindings fit with short names.
        if (i < SchedulerIdentityManifest::kMaxBindings)
            bindings.push_back({{"proxy", name.toStdString()}, {"node_id", hex(i, 32)}});
    }
    // The digest covers the YAML alone and is taken once the last proxy has been added. Any later
    // change to `yaml` would no longer match it.
    const Json payload = {{"v", 2},
                          {"registry_revision", 1},
                          {"observed_at", 1},
                          {"content_sha256", scheduler::sha256Hex(yaml.toUtf8()).toStdString()},
                          {"bindings", bindings}};
    // Base64 as QByteArray writes it has no line breaks, so the payload stays on one line and the
    // newline added here ends the header.
    const QString header = SchedulerIdentityManifest::headerPrefix() +
                           QString::fromLatin1(QByteArray::fromStdString(payload.dump()).toBase64()) + u"\n"_s;
    // The header goes in front of the text that was hashed and is not itself part of the digest.
    return Subscription{header + yaml, Json{{"proxies", proxies}}};
}

// The whole manifest for an applied configuration, argument the proxies in
// the subscription (2,048 of them bound). The apply runs it in three steps:
void BM_ManifestForAppliedConfig(benchmark::State &state) {
    const Subscription s = bigSubscription(int(state.range(0)));
    for (auto _ : state) {
        // The same configuration serves as the engine's reading and as the applied one. No bound
        // proxy differs between them, so every binding has to survive.
        const auto m = SchedulerIdentityManifest::forAppliedConfig(s.text, s.config, s.config);
        // Holds for both arguments, since only the first 2,048 proxies are bound even when there
        // are 10,000. An argument of 1000 would bind just 1,000 and fail this check.
        if (!m || m->bindings.size() != 2048) state.SkipWithError("bindings lost");
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_ManifestForAppliedConfig)->Arg(2048)->Arg(10000)->Unit(benchmark::kMillisecond);

// 1. the file's header read and its seal checked, while the engine parses
//    the same file for getConfig;
void BM_ManifestParseBesideTheEngine(benchmark::State &state) {
    // The conversion to UTF-8 happens here, outside the loop, so the figure starts from bytes.
    const QByteArray bytes = bigSubscription(int(state.range(0))).text.toUtf8();
    for (auto _ : state) {
        const auto m = SchedulerIdentityManifest::parseUtf8(bytes);
        if (!m) state.SkipWithError("no manifest");
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_ManifestParseBesideTheEngine)->Arg(2048)->Arg(10000)->Unit(benchmark::kMillisecond);

// 2. the bound proxies copied out of the engine's answer (in a worker, the one
//    step on the apply's critical path);
void BM_ManifestBoundCopyOnCriticalPath(benchmark::State &state) {
    const Subscription s = bigSubscription(int(state.range(0)));
    // The first step, done once and not timed; the loop repeats only the copy.
    const auto m = SchedulerIdentityManifest::parse(s.text);
    for (auto _ : state) {
        // The count of definitions stays at 2,048 for both arguments; what grows from 2,048 to
        // 10,000 is the list they are picked from.
        const auto bound = m->boundDefinitions(s.config);
        if (!bound || bound->size() != 2048) state.SkipWithError("bindings lost");
        benchmark::DoNotOptimize(bound);
    }
}
BENCHMARK(BM_ManifestBoundCopyOnCriticalPath)->Arg(2048)->Arg(10000)->Unit(benchmark::kMillisecond);

// 3. the comparison with the applied configuration, beside its encoding and
//    the engine's set-up.
void BM_ManifestKeptBesideTheEncoding(benchmark::State &state) {
    const Subscription s = bigSubscription(int(state.range(0)));
    const auto m = SchedulerIdentityManifest::parse(s.text);
    // Steps one and two run once before the loop, leaving only the comparison to be timed.
    const auto bound = m->boundDefinitions(s.config);
    for (auto _ : state) {
        // The definitions were copied from this very configuration, so each must be found
        // unchanged and a smaller count means a lost binding.
        const auto kept = SchedulerIdentityManifest::keptIn(*m, *bound, s.config);
        if (!kept || kept->bindings.size() != 2048) state.SkipWithError("bindings lost");
        benchmark::DoNotOptimize(kept);
    }
}
BENCHMARK(BM_ManifestKeptBesideTheEncoding)->Arg(2048)->Arg(10000)->Unit(benchmark::kMillisecond);

// A store holding 4,095 records (255 pending, the rest acknowledged), so one
// more receipt fits; each run adds it (load, digest check, write back).
void BM_ReceiptsLoadAndWrite(benchmark::State &state) {
    pelko::testing::TempDir dir;
    const QString file = QString::fromStdString((dir / "shared_preferences.json").string());
    const qint64 now = scheduler::wallSeconds();
    Json records = Json::array();
    for (int i = 0; i < 4095; ++i) {
        // Records 0 to 254 are pending and carry a full event; records 255 to 4094 hold just a key
        // and a time. Both kinds take their key from the same counter, so no key occurs twice.
        if (i < 255) {
            records.push_back({{"key", hex(i, 64)},
                               {"acked", false},
                               {"event",
                                {{"event_id", hex(i, 32)},
                                 {"delivery_id", hex(i, 32)},
                                 {"stage", "applied"},
                                 {"occurred_at", now},
                                 {"config_sha256", hex(i, 64)},
                                 {"core_generation", 4},
                                 {"core_context", hex(i, 32)},
                                 {"reason", "installed"}}}});
        } else {
            records.push_back({{"key", hex(i, 64)}, {"acked", true}, {"at", now}});
        }
    }
    // The list is dumped to text first and that text is stored as a string value, so the file
    // holds JSON within JSON. Its quotes are escaped, which makes the file larger than the list's
    // own text.
    const QByteArray seeded = QByteArray::fromStdString(Json{{"scheduler_receipt_outbox_v2", records.dump()}}.dump());
    // Shown beside the time in the report, so the time can be read against the size of the file.
    state.counters["stored_bytes"] = double(seeded.size());
    SchedulerReceiptOutbox outbox(std::make_shared<PreferencesReceiptStorage>(file));
    SchedulerReceipt receipt;
    // A number outside the seeded 0 to 4094, so the receipt matches no stored delivery and counts
    // as a new one.
    receipt.deliveryId = QString::fromStdString(hex(99999, 32));
    receipt.stage = u"received"_s;
    for (auto _ : state) {
        // Each round needs the file back at 4,095 records, because the receipt added by the round
        // before took the last free place. Writing it is kept out of the timing.
        state.PauseTiming();
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) state.SkipWithError("seed");
        f.write(seeded);
        // Closing flushes the file, so the outbox finds the complete text when the clock runs
        // again.
        f.close();
        state.ResumeTiming();
        auto task = outbox.add(receipt);
        // Waits inside the timed part, so the figure covers the task to its end and not just its
        // start.
        if (!awaitTask(task)) state.SkipWithError("refused");
    }
}
BENCHMARK(BM_ReceiptsLoadAndWrite)->Unit(benchmark::kMillisecond);

// Input for both rankers. Every name has a latency, but only some have a record or a weight, so
// the lookups also take their path for a missing entry.
struct Nodes {
    QStringList names;
    QHash<QString, qint64> latencies;
    QHash<QString, NodeProbeRecord> records;
    QHash<QString, double> weights;
};

Nodes thousandNodes() {
    Nodes n;
    for (int i = 0; i < 1000; ++i) {
        const QString name = u"node-"_s + QString::number(i);
        n.names.append(name);
        // Spreads latencies over 20 to 419 out of list order: node-11 gets 20 + 407 % 400 = 27.
        // The values repeat after 400 nodes, so node-0 and node-400 tie at 20.
        n.latencies.insert(name, 20 + (i * 37) % 400);
        // Every third node has a record, with the flag alternating between them: node-90 gets true
        // and 50, node-93 gets false and 53.
        if (i % 3 == 0) n.records.insert(name, NodeProbeRecord{i % 2 == 0, 50 + i % 90, {}});
        // Every fourth node has a weight: node-4 gets 0.4. Node-20 gets 0.0, which is not the same
        // as node-1, which has none.
        if (i % 4 == 0) n.weights.insert(name, (i % 10) / 10.0);
    }
    return n;
}

void BM_RankCandidates(benchmark::State &state) {
    const Nodes n = thousandNodes();
    // Returns nullopt for a node without a record, where value() would hand back a default record
    // that looks like a real one. It refers to `n`, which must outlive it.
    const RecordLookup records = [&n](const QString &k) {
        const auto it = n.records.constFind(k);
        return it == n.records.cend() ? std::nullopt : std::optional<NodeProbeRecord>(*it);
    };
    // Matches one name in ten: node-7, node-17 and so on up to node-997, 100 in all.
    const AvoidTest avoided = [](const QString &k) { return k.endsWith(u'7'); };
    // Keeps a missing weight apart from a stored weight of 0.0.
    const WeightLookup weights = [&n](const QString &k) {
        const auto it = n.weights.constFind(k);
        return it == n.weights.cend() ? std::nullopt : std::optional<double>(*it);
    };
    for (auto _ : state) benchmark::DoNotOptimize(rankCandidates(n.latencies, records, avoided, weights));
}
BENCHMARK(BM_RankCandidates)->Unit(benchmark::kMicrosecond);

void BM_RankForDisplay(benchmark::State &state) {
    const Nodes n = thousandNodes();
    const RecordLookup records = [&n](const QString &k) {
        const auto it = n.records.constFind(k);
        return it == n.records.cend() ? std::nullopt : std::optional<NodeProbeRecord>(*it);
    };
    // thousandNodes gives every name a latency, so value() never falls back here. For an unknown
    // name it would report 0 and not nullopt.
    const std::function<std::optional<qint64>(const QString &)> delays = [&n](const QString &k) {
        return std::optional<qint64>(n.latencies.value(k));
    };
    const WeightLookup weights = [&n](const QString &k) {
        const auto it = n.weights.constFind(k);
        return it == n.weights.cend() ? std::nullopt : std::optional<double>(*it);
    };
    // The ranker is a template over the item type; here the items are the names themselves, so the
    // name of an item is the item.
    const std::function<QString(const QString &)> nameOf = [](const QString &s) { return s; };
    for (auto _ : state)
        benchmark::DoNotOptimize(rankNodeListForDisplay<QString>(
            n.names, nameOf, delays, records, [](const QString &k) { return k.endsWith(u'7'); }, weights, u"node-5"_s));
}
BENCHMARK(BM_RankForDisplay)->Unit(benchmark::kMicrosecond);

}  // namespace
