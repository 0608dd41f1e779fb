/*
 * Ranks proxy nodes by measured delay and by whether a download through them worked, and picks one
 * to use. pickBest measures delays, orders the nodes with rankCandidates and walks down the order
 * until a node has a fresh success or passes a probe. Probe outcomes go through record into
 * _records and _streaks, and later picks, exploreOne and recheckBlocked read them back through
 * freshRecord. One timer prunes both as they age. A counter per node lets a newer probe or record
 * overrule one still in flight, and after a wait the coroutines check a lifetime token before
 * touching members.
 */
#include "manager/scheduler/smart_select.h"

#include "common/antiblock/gw_layer.h"
#include "common/caught.h"
#include "common/common_print.h"
#include "common/future_ext.h"
#include "manager/scheduler/scheduler_selection.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

using namespace Qt::StringLiterals;
using std::chrono::milliseconds;

QString nodeTransportName(NodeTransport t) {
    switch (t) {
    case NodeTransport::udp:
        return u"udp"_s;
    case NodeTransport::tcp:
        return u"tcp"_s;
    case NodeTransport::unknown:
        break;
    }
    return u"unknown"_s;
}

// Case is ignored, so "VLESS" gives tcp; a missing or unlisted type gives unknown. Here the result
// only labels probe events and has no effect on ranking.
NodeTransport transportOfProxyType(const std::optional<QString> &proxyType) {
    static const QSet<QString> udp{u"hysteria"_s, u"hysteria2"_s, u"tuic"_s, u"wireguard"_s};
    static const QSet<QString> tcp{u"vless"_s,  u"vmess"_s, u"trojan"_s, u"shadowsocks"_s, u"shadowsocksr"_s,
                                   u"anytls"_s, u"snell"_s, u"socks5"_s, u"http"_s};
    const QString type = proxyType.value_or(QString()).toLower();
    if (udp.contains(type)) return NodeTransport::udp;
    if (tcp.contains(type)) return NodeTransport::tcp;
    return NodeTransport::unknown;
}

namespace {

// The most frequent placed layer; a tie goes to the layer declared first.
GwLayer dominantProbeLayer(const QList<GwLayer> &layers) {
    // Each layer's value is used as an index into counts, so the array size relies on proxy having
    // the highest value in the enumeration.
    constexpr int kLayers = int(GwLayer::proxy) + 1;
    int counts[kLayers] = {};
    for (const GwLayer l : layers)
        if (l != GwLayer::none) ++counts[int(l)];
    GwLayer best = GwLayer::none;
    int bestCount = 0;
    for (int i = 0; i < kLayers; ++i) {
        if (counts[i] > bestCount) {
            best = GwLayer(i);
            bestCount = counts[i];
        }
    }
    return best;
}

QList<GwLayer> layersOf(const QList<DataProbeResult> &results) {
    QList<GwLayer> out;
    for (const auto &r : results) out.append(r.layer);
    return out;
}

Json reasonsJson(const QMap<QString, int> &reasons) {
    Json why = Json::object();
    for (auto it = reasons.cbegin(); it != reasons.cend(); ++it) why[it.key().toStdString()] = it.value();
    return why;
}

// One candidate with the facts it is ordered by. Tier 0 has a fresh success, tier 1 has no fresh
// record and tier 2 has a fresh failure. An empty weight means that the node is not moved by
// weights.
struct RankNode {
    QString name;
    int tier = 1;
    qint64 latency = 0;
    bool avoided = false;
    std::optional<double> weight;
};

// Says whether weights may reorder two nodes. Known-good nodes share a group only at equal
// latency, so there a weight merely breaks ties; in tiers 1 and 2 it may put a slower node before
// a faster one.
bool sameGroup(const RankNode &a, const RankNode &b) {
    if (a.tier != b.tier || a.avoided != b.avoided) return false;
    return a.tier != 0 || a.latency == b.latency;
}

}  // namespace

// Sorts by measured facts first, then lets weights rearrange nodes inside each group. Each of the
// three lookups may be empty: without records all nodes are tier 1, without the avoid test none is
// avoided, and without weights the first sort stands.
QStringList rankCandidates(const QHash<QString, qint64> &latencies, const RecordLookup &records,
                           const AvoidTest &avoided, const WeightLookup &weights) {
    std::vector<RankNode> nodes;
    nodes.reserve(size_t(latencies.size()));
    for (auto it = latencies.cbegin(); it != latencies.cend(); ++it) {
        RankNode n;
        n.name = it.key();
        const std::optional<NodeProbeRecord> record = records ? records(n.name) : std::nullopt;
        n.tier = !record ? 1 : (record->success ? 0 : 2);
        // A known-good node is ordered by the latency stored in its record, which for a probe is
        // the download time; the others are ordered by the delay just measured.
        n.latency = record && record->success ? record->latency : it.value();
        n.avoided = avoided ? avoided(n.name) : false;
        if (weights) {
            const std::optional<double> w = weights(n.name);
            // A weight that is not a number or lies outside 0 to 1 counts as none. This also keeps
            // NaN out of the weight sort, where it would break the ordering that std::sort
            // requires.
            if (w && std::isfinite(*w) && *w >= 0 && *w <= 1) n.weight = w;
        }
        nodes.push_back(std::move(n));
    }
    // The group key (tier, avoidance, latency among known-good) then latency
    // then name: latency and name break ties in every group alike.
    std::sort(nodes.begin(), nodes.end(), [](const RankNode &a, const RankNode &b) {
        if (a.tier != b.tier) return a.tier < b.tier;
        if (a.avoided != b.avoided) return !a.avoided;
        if (a.latency != b.latency) return a.latency < b.latency;
        return a.name < b.name;
    });
    // The sort has made each group contiguous, so comparing with the node at start is enough to
    // find its end.
    for (size_t start = 0; start < nodes.size();) {
        size_t end = start + 1;
        while (end < nodes.size() && sameGroup(nodes[start], nodes[end])) ++end;
        // Only weighted nodes trade places, and only among the positions they already hold. With
        // tier 1 nodes A (50 ms, no weight), B (60 ms, 0.2) and C (70 ms, 0.9), slots is {1, 2}
        // and weighted sorts to C, B, which gives A, C, B.
        std::vector<size_t> slots;
        std::vector<RankNode> weighted;
        for (size_t i = start; i < end; ++i) {
            if (!nodes[i].weight) continue;
            slots.push_back(i);
            weighted.push_back(nodes[i]);
        }
        std::sort(weighted.begin(), weighted.end(), [](const RankNode &a, const RankNode &b) {
            if (*a.weight != *b.weight) return *a.weight > *b.weight;
            if (a.latency != b.latency) return a.latency < b.latency;
            return a.name < b.name;
        });
        for (size_t k = 0; k < slots.size(); ++k) nodes[slots[k]] = std::move(weighted[k]);
        start = end;
    }
    QStringList out;
    out.reserve(qsizetype(nodes.size()));
    for (const auto &n : nodes) out.append(n.name);
    return out;
}

// Merges the results into one failure, but only if all n targets reported and every one failed
// with a byte count of 0 or more. A negative count, as set when a probe throws, means that nothing
// was measured, so the node cannot be blamed.
std::optional<DataProbeResult> conclusiveNodeProbeFailure(const QList<DataProbeResult> &results, int n) {
    if (n <= 0 || results.size() != n) return std::nullopt;
    for (const auto &r : results)
        if (r.ok || r.bytes < 0) return std::nullopt;
    DataProbeResult failure;
    failure.ok = false;
    failure.bytes = 0;
    failure.ms = -1;
    // The two maxima may come from different results: 0 bytes in 5000 ms and 4096 bytes in 3000 ms
    // merge to 4096 bytes and 5000 ms.
    for (const auto &r : results) {
        failure.bytes = std::max(failure.bytes, r.bytes);
        failure.ms = std::max(failure.ms, r.ms);
    }
    failure.layer = dominantProbeLayer(layersOf(results));
    // If data did arrive but no result names a layer, the failure is put down to the proxy.
    if (failure.layer == GwLayer::none && failure.bytes > 0) failure.layer = GwLayer::proxy;
    QString code;
    // The code comes from the first result that got the most bytes and has one; failing that, from
    // the first result with any code, and last from the fixed text.
    for (const auto &r : results) {
        if (r.bytes == failure.bytes && !r.errCode.isEmpty()) {
            code = r.errCode;
            break;
        }
    }
    if (code.isEmpty()) {
        for (const auto &r : results) {
            if (!r.errCode.isEmpty()) {
                code = r.errCode;
                break;
            }
        }
    }
    failure.errCode = code.isEmpty() ? u"probe_failed"_s : code;
    return failure;
}

SmartSelectEngine::SmartSelectEngine(SmartSelectPorts ports, SchedulerSelection &selection)
    : _ports(std::move(ports)), _selection(selection) {}

SmartSelectEngine::~SmartSelectEngine() = default;

// A record is expired as soon as its age equals its lifetime. One dated in the future, as after
// the clock was set back, still counts as fresh.
bool SmartSelectEngine::isExpired(const NodeProbeRecord &r, const QDateTime &now) const {
    const qint64 age = r.time.msecsTo(now);
    if (age < 0) return false;  // dated in the future
    const auto lifetime = r.success ? kSuccessLifetime : kFailureLifetime;
    return age >= milliseconds(lifetime).count();
}

// Age is judged at the time of reading, so an old record is ignored even if the timer has not
// pruned it yet. The caller gets a copy, which stays valid when _records changes later.
std::optional<NodeProbeRecord> SmartSelectEngine::freshRecord(const QString &node) const {
    const auto it = _records.constFind(node);
    if (it == _records.cend() || isExpired(*it, Clock::instance().now())) return std::nullopt;
    return *it;
}

void SmartSelectEngine::bump() {
    ++_changes;
    if (_onChanged) _onChanged(_changes);
}

// A single failure does not condemn a node: it only cancels a fresh success. After success,
// failure, failure in quick succession, the first failure removes the record (tier 1) and the
// second stores a failure (tier 2). A success ends the streak at once.
void SmartSelectEngine::recordSample(const QString &node, const QDateTime &time, qint64 latency, bool success) {
    if (success) {
        _streaks.remove(node);
        _records.insert(node, NodeProbeRecord{true, latency, time});
    } else {
        const auto previous = _streaks.constFind(node);
        int count = 1;
        if (previous != _streaks.cend()) {
            const qint64 gap = previous->time.msecsTo(time);
            // A gap that is too long, or negative because the clock went back, starts the count
            // again at 1.
            if (gap >= 0 && gap <= milliseconds(kStreakLifetime).count()) count = previous->count + 1;
        }
        _streaks.insert(node, FailureStreak{count, time});
        // This copy is taken before the removal below, so the test after it still sees what the
        // node's record was.
        const std::optional<NodeProbeRecord> fresh = freshRecord(node);
        if (fresh && fresh->success) _records.remove(node);
        // A node already marked as failed has its mark renewed by any further failure, even when
        // the streak has started again at 1.
        if ((fresh && !fresh->success) || count >= 2) _records.insert(node, NodeProbeRecord{false, latency, time});
    }
    // The listener is told even when a first failure changed no record.
    bump();
    scheduleExpiry();
}

// Arms one timer for whichever record or streak runs out first. It has to run after every change
// to either map. The old timer is stopped first, so nothing fires once both maps are empty.
void SmartSelectEngine::scheduleExpiry() {
    if (_expiryTimer) _expiryTimer->stop();
    std::optional<QDateTime> earliest;
    auto consider = [&earliest](const QDateTime &moment) {
        if (!earliest || moment < *earliest) earliest = moment;
    };
    for (const auto &r : std::as_const(_records))
        consider(r.time.addSecs((r.success ? kSuccessLifetime : kFailureLifetime).count()));
    for (const auto &s : std::as_const(_streaks)) consider(s.time.addSecs(kStreakLifetime.count()));
    if (!earliest) return;
    if (!_expiryTimer) _expiryTimer = Clock::instance().createTimer([this] { pruneExpired(); });
    // One millisecond is added so that the entry has reached its limit when the timer fires: 500
    // ms left gives a wait of 501. A moment already past gives 0 at the lowest, not a negative
    // wait.
    const qint64 wait = std::max<qint64>(0, Clock::instance().now().msecsTo(*earliest) + 1);
    _expiryTimer->start(milliseconds(wait), false);
}

void SmartSelectEngine::pruneExpired() {
    const QDateTime now = Clock::instance().now();
    bool removed = false;
    for (auto it = _records.begin(); it != _records.end();) {
        if (isExpired(*it, now)) {
            it = _records.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    for (auto it = _streaks.begin(); it != _streaks.end();) {
        const qint64 age = it->time.msecsTo(now);
        if (age >= milliseconds(kStreakLifetime).count()) it = _streaks.erase(it);
        else ++it;
    }
    // Only removed records are announced. A streak that runs out changes no ranking, since
    // rankings read records alone.
    if (removed) bump();
    scheduleExpiry();
}

// Stores a conclusive outcome and, if a sink is set, reports it. Negative byte counts are turned
// away, so an inconclusive probe cannot change a record. State is updated before the sink is
// checked and so does not depend on reporting.
void SmartSelectEngine::record(const QString &node, qint64 bytes, qint64 ms, const std::optional<Json> &snapshot,
                               bool ok, int settled, const QString &src, int started, int targets,
                               NodeTransport transport, const QMap<QString, int> &reasons, const QString &errCode,
                               GwLayer layer) {
    if (node.isEmpty() || bytes < 0) return;
    // Raising the counter outdates any probe of this node still in flight: one holding token 3
    // finds 4 after its wait and drops its result. For this reason a probe has to compare its
    // token before it calls this method, not after.
    ++_attempts[node];
    recordSample(node, Clock::instance().now(), ms, ok);
    if (!_sink) return;
    Json event = Json::object();
    event["e"] = "node_probe";
    if (snapshot && _ports.finishObservation) {
        if (auto observation = _ports.finishObservation(*snapshot)) event["network_observation"] = *observation;
    }
    event["node"] = node;
    event["dl16k"] = ok;
    event["dlb"] = bytes;
    event["dlms"] = ms;
    event["src"] = src;
    if (transport != NodeTransport::unknown) event["tp"] = nodeTransportName(transport);
    // Layer and error code go out only with failures, while the reasons below are also sent with a
    // success that followed failed targets.
    if (!ok && layer != GwLayer::none) event["layer"] = gwLayerName(layer);
    if (!ok && !errCode.isEmpty()) event["err_code"] = errCode;
    event["started"] = started;
    event["settled"] = settled;
    event["targets"] = targets;
    if (!reasons.isEmpty()) event["why"] = reasonsJson(reasons);
    _sink(std::move(event));
}

// Only sends an event. Records, streaks and the attempt counter stay as they are, so an undecided
// probe neither improves nor harms the node's rank.
void SmartSelectEngine::reportInconclusive(const QString &node, qint64 elapsedMs, const QString &src,
                                           NodeTransport transport, GwLayer layer, const QString &errCode, int started,
                                           int settled, const QMap<QString, int> &reasons) {
    if (node.isEmpty() || !_sink) return;
    Json event = Json::object();
    event["e"] = "node_probe";
    event["node"] = node;
    event["verdict"] = "inconclusive";
    event["dlb"] = -1;
    event["dlms"] = elapsedMs;
    event["src"] = src;
    if (transport != NodeTransport::unknown) event["tp"] = nodeTransportName(transport);
    if (layer != GwLayer::none) event["layer"] = gwLayerName(layer);
    if (!errCode.isEmpty()) event["err_code"] = errCode;
    event["started"] = started;
    event["settled"] = settled;
    event["targets"] = int(_ports.downloadTargets.size());
    if (!reasons.isEmpty()) event["why"] = reasonsJson(reasons);
    _sink(std::move(event));
}

// Tries the download targets one after another. The first pass settles the verdict as true; false
// needs a conclusive failure on every target; anything else leaves ok empty, with a reason in the
// code. The last field of the verdict tells whether any target was started.
QCoro::Task<NodeProbeVerdict> SmartSelectEngine::probeNodeDetailed(QString node,
                                                                   std::function<std::optional<bool>()> isCurrent,
                                                                   QString src, NodeTransport transport) {
    const std::optional<Json> snapshot = _ports.beginObservation ? _ports.beginObservation() : std::optional<Json>();
    // A missing callback, or one that returns an empty value, counts as current; only an explicit
    // false stops the probe.
    auto current = [&isCurrent] { return !isCurrent || isCurrent().value_or(true); };
    if (node.isEmpty() || !current()) co_return NodeProbeVerdict{std::nullopt, u"stale"_s, GwLayer::none, false};

    const milliseconds startedAt = Clock::instance().monotonic();
    // Taking a new token outdates any earlier probe of the same node, so the probe started last is
    // the one that gets recorded.
    const qint64 token = ++_attempts[node];
    const Lifetime::Token life = _lifetime.token();
    QList<DataProbeResult> results;
    QMap<QString, int> reasons;
    int started = 0;
    const QStringList targets = _ports.downloadTargets;
    bool dropped = false;
    for (const QString &target : targets) {
        // Checked before each target too, so that an outdated probe starts no further download.
        if (_attempts.value(node) != token || !current()) {
            dropped = true;
            break;
        }
        ++started;
        DataProbeResult result;
        try {
            QCoro::Task<DataProbeResult> probing = _ports.dataProbe(target, node);
            result = co_await std::move(probing);
        } catch (const GwError &e) {
            // The byte count of -1 makes the round inconclusive unless a later target passes. The
            // loop goes on, so one thrown error does not end the probe.
            result = DataProbeResult{false, -1, -1, classifyGwLayer(e), gwErrCodeOf(e)};
        } catch (...) {
            logCaught(u"[smart-select] data probe"_s, LogLevel::info);
            result = DataProbeResult{false, -1, -1, classifyGwLayer(nullptr), gwErrCodeOf(nullptr)};
        }
        // This has to be the first check after the wait: the engine may be gone by now, and the
        // next line reads its _attempts.
        if (life.ended()) co_return NodeProbeVerdict{std::nullopt, u"stale"_s, GwLayer::none, true};
        if (_attempts.value(node) != token || !current()) {
            dropped = true;
            break;
        }
        results.append(result);
        if (!result.errCode.isEmpty()) ++reasons[result.errCode];
        if (result.ok) {
            record(node, result.bytes, result.ms, snapshot, true, int(results.size()), src, started,
                   int(targets.size()), transport, reasons);
            co_return NodeProbeVerdict{true, QString(), GwLayer::none, true};
        }
    }
    if (dropped) {
        // If the token still matches, it was the caller's callback that ended the probe, hence
        // "stale"; otherwise a newer probe or record took over.
        const QString why = _attempts.value(node) == token ? u"stale"_s : u"superseded"_s;
        co_return NodeProbeVerdict{std::nullopt, why, GwLayer::none, started > 0};
    }
    const qint64 elapsed = (Clock::instance().monotonic() - startedAt).count();
    const std::optional<DataProbeResult> failure = conclusiveNodeProbeFailure(results, int(targets.size()));
    // An empty target list ends here as well, because conclusiveNodeProbeFailure refuses a count
    // of 0.
    if (!failure) {
        const GwLayer layer = dominantProbeLayer(layersOf(results));
        QString code;
        for (const auto &r : std::as_const(results)) {
            if (!r.errCode.isEmpty()) {
                code = r.errCode;
                break;
            }
        }
        if (code.isEmpty()) code = u"inconclusive"_s;
        reportInconclusive(node, elapsed, src, transport, layer, code, started, int(results.size()), reasons);
        co_return NodeProbeVerdict{std::nullopt, code, layer, true};
    }
    if (_attempts.value(node) == token)
        record(node, failure->bytes, failure->ms, snapshot, false, int(results.size()), src, started,
               int(targets.size()), transport, reasons, failure->errCode, failure->layer);
    co_return NodeProbeVerdict{false, failure->errCode, failure->layer, true};
}

// Reduces the verdict to three outcomes: true for a pass, false for a conclusive failure, and
// empty for a probe that was undecided or dropped.
QCoro::Task<std::optional<bool>> SmartSelectEngine::probeNode(QString node,
                                                              std::function<std::optional<bool>()> isCurrent,
                                                              QString src, NodeTransport transport) {
    QCoro::Task<NodeProbeVerdict> probing =
        probeNodeDetailed(std::move(node), std::move(isCurrent), std::move(src), transport);
    const NodeProbeVerdict verdict = co_await std::move(probing);
    co_return verdict.ok;
}

namespace {

// Gathers the results of all delay jobs of one run. The pool holds only positive delays, while
// observed also keeps values such as -1, which pickBest reports as down.
struct DelayCollector {
    QHash<QString, qint64> pool;
    QList<QPair<QString, qint64>> observed;
};

// The parameters are taken by value because the coroutine outlives the call that starts it. A test
// that runs out of time yields an empty value and appears in neither list, unlike one that returns
// -1.
QCoro::Task<int> delayJob(std::shared_ptr<DelayCollector> out,
                          std::function<QCoro::Task<std::optional<qint64>>(QString, QString)> delay, QString url,
                          QString name) {
    std::optional<qint64> value;
    try {
        QCoro::Task<std::optional<qint64>> source = delay(url, name);
        QCoro::Task<std::optional<qint64>> limited = FutureExt::withTimeout<std::optional<qint64>>(
            std::move(source), milliseconds(SmartSelectEngine::kDelayLimit), [] { return std::optional<qint64>(); });
        value = co_await std::move(limited);
    } catch (...) {
        logCaught(u"[smart-select] delay test"_s, LogLevel::info);
        co_return 0;  // a failed test leaves no other trace
    }
    if (!value) co_return 0;
    if (*value > 0) out->pool.insert(name, *value);
    out->observed.append({name, *value});
    co_return 0;
}

}  // namespace

// The jobs hold the collector and a copy of the delay function instead of the engine, and no
// member is touched after the wait. Entries in observed come in the order in which the tests
// finish, not in the order of names.
QCoro::Task<SmartSelectEngine::DelayPool> SmartSelectEngine::probeDelayPool(QStringList names, QString url) {
    auto collector = std::make_shared<DelayCollector>();
    QList<std::function<QCoro::Task<int>()>> jobs;
    for (const QString &name : std::as_const(names))
        jobs.append([collector, delay = _ports.delay, url, name] { return delayJob(collector, delay, url, name); });
    QCoro::Task<QList<std::optional<int>>> running = runBatched<int>(std::move(jobs), kDelayConcurrency);
    co_await std::move(running);
    co_return DelayPool{collector->pool, collector->observed};
}

// Returns the chosen node and a fallback. An empty choice with a fallback means that nodes
// answered but none was proven by a download. Both are empty when no candidate is left, when no
// allowed node has a delay, or when the engine ended during a wait.
QCoro::Task<SmartPickResult> SmartSelectEngine::pickBest(QStringList candidates, QSet<QString> tried,
                                                         QHash<QString, QString> proxyTypes, QString testUrl) {
    QStringList list;
    for (const QString &c : std::as_const(candidates))
        if (!tried.contains(c)) list.append(c);
    if (list.isEmpty()) co_return SmartPickResult{};

    const std::optional<Json> snapshot = _ports.beginObservation ? _ports.beginObservation() : std::optional<Json>();
    const Lifetime::Token life = _lifetime.token();
    QCoro::Task<DelayPool> primary = probeDelayPool(list, testUrl);
    DelayPool delays = co_await std::move(primary);
    if (life.ended()) co_return SmartPickResult{};
    // The second target is tried only if no node at all answered on the first, and with at most
    // four nodes: of ten candidates, the first four. A pass there shows that the first target was
    // at fault, not the nodes.
    if (delays.pool.isEmpty()) {
        QCoro::Task<DelayPool> secondary = probeDelayPool(list.mid(0, 4), _ports.reachTarget);
        DelayPool reach = co_await std::move(secondary);
        if (life.ended()) co_return SmartPickResult{};
        if (!reach.pool.isEmpty()) {
            CommonPrint::instance().log(u"[smart-select] primary 204 target failed for the full pool; "_s +
                                        QString::number(reach.pool.size()) +
                                        u" node(s) passed the independent target"_s);
            // Only the pool is replaced; observed still holds the values from the first target.
            // The list of nodes that are down must therefore leave out names in the pool, or a
            // node that passed the second target would be reported both up and down.
            delays.pool = reach.pool;
        }
    }
    QStringList down;
    for (const auto &[name, value] : std::as_const(delays.observed))
        if (value == -1 && !delays.pool.contains(name)) down.append(name);
    // Nothing is sent when every test timed out or threw, as neither list then has an entry.
    if ((!delays.pool.isEmpty() || !down.isEmpty()) && _sink) {
        Json event = Json::object();
        event["e"] = "network_reach";
        Json up = Json::object();
        for (const QString &name : std::as_const(list))
            if (delays.pool.contains(name)) up[name.toStdString()] = delays.pool.value(name);
        event["up"] = std::move(up);
        event["down"] = down;
        if (snapshot && _ports.finishObservation) {
            // The observation's members are laid flat into the event, so one with the same key as
            // a field set above replaces it.
            if (auto observation = _ports.finishObservation(*snapshot); observation && observation->is_object())
                for (auto it = observation->begin(); it != observation->end(); ++it) event[it.key()] = it.value();
        }
        _sink(std::move(event));
    }

    QHash<QString, qint64> measured;
    // Hard-excluded nodes are dropped only now, after the event, so the report still covers them.
    for (auto it = delays.pool.cbegin(); it != delays.pool.cend(); ++it)
        if (!_selection.isHardExcluded(it.key())) measured.insert(it.key(), it.value());
    if (measured.isEmpty()) co_return SmartPickResult{};

    // A hash has no defined key order. Sorting by delay and then by name gives the same fallback
    // for the same measurements.
    QStringList delayOrder = measured.keys();
    std::sort(delayOrder.begin(), delayOrder.end(), [&measured](const QString &a, const QString &b) {
        const qint64 da = measured.value(a), db = measured.value(b);
        return da != db ? da < db : a < b;
    });
    // The fallback is fixed before any download probe and rests on delay alone, so it can be
    // returned even if every probe fails.
    const std::optional<QString> fallback = _selection.firstAllowed(delayOrder);

    AvoidTest avoid;
    WeightLookup weight;
    // Without a hint both functions stay empty, which rankCandidates takes as nothing avoided and
    // nothing weighted.
    if (_selection.hasHint()) {
        avoid = [this](const QString &n) { return _selection.isAvoided(n); };
        weight = [this](const QString &n) { return _selection.weightOf(n); };
    }
    const QStringList ranked = rankCandidates(
        measured, [this](const QString &n) { return freshRecord(n); }, avoid, weight);

    int probes = 0;
    for (const QString &node : ranked) {
        // Exclusion is asked again for each node, since the selection may have changed while an
        // earlier probe was awaited.
        if (_selection.isHardExcluded(node)) continue;
        const std::optional<NodeProbeRecord> known = freshRecord(node);
        // Nodes with a fresh success rank first, so a pick often ends here without a download.
        // Nodes with a fresh failure are passed over below without using up a probe.
        if (known && known->success) co_return SmartPickResult{node, fallback};
        if (known) continue;
        // The limit counts probes actually started, not nodes visited. It is tested after the
        // known cases, so a node that needs no probe never runs into it.
        if (probes >= kMaxPickProbes) co_return SmartPickResult{std::nullopt, fallback};
        ++probes;
        const NodeTransport transport = transportOfProxyType(
            proxyTypes.contains(node) ? std::optional<QString>(proxyTypes.value(node)) : std::nullopt);
        QCoro::Task<std::optional<bool>> probing = probeNode(node, {}, u"pick"_s, transport);
        const std::optional<bool> passed = co_await std::move(probing);
        if (life.ended()) co_return SmartPickResult{};
        // An undecided probe is not a pass: comparing with true rejects both false and an empty
        // value. The exclusion is checked once more because it may have come during the probe.
        if (passed == true && !_selection.isHardExcluded(node)) co_return SmartPickResult{node, fallback};
    }
    co_return SmartPickResult{std::nullopt, fallback};
}

// Probes one node without a fresh record, so that later picks have more to go on. Only one
// exploration runs at a time; a call made meanwhile returns at once.
QCoro::Task<> SmartSelectEngine::exploreOne(QStringList candidates, QHash<QString, QString> proxyTypes) {
    if (_exploring) co_return;
    QStringList stale;
    for (const QString &c : std::as_const(candidates))
        if (!freshRecord(c)) stale.append(c);
    if (stale.isEmpty()) co_return;
    // Set only after the early returns, which would otherwise leave it set and block every later
    // call.
    _exploring = true;
    // Nodes without any record come first, in candidate order, then those with the oldest record.
    // With a recorded at 10:00, b never and c at 09:00, the order is b, c, a. Expired records that
    // are not yet pruned still supply their time here.
    std::stable_sort(stale.begin(), stale.end(), [this](const QString &a, const QString &b) {
        const auto ra = _records.constFind(a), rb = _records.constFind(b);
        if (ra == _records.cend()) return rb != _records.cend();
        if (rb == _records.cend()) return false;
        return ra->time < rb->time;
    });
    const QString node = stale.first();
    const NodeTransport transport =
        transportOfProxyType(proxyTypes.contains(node) ? std::optional<QString>(proxyTypes.value(node)) : std::nullopt);
    std::optional<bool> passed;
    const Lifetime::Token life = _lifetime.token();
    try {
        QCoro::Task<std::optional<bool>> probing = probeNode(node, {}, u"explore"_s, transport);
        passed = co_await std::move(probing);
    } catch (...) {
        // The flag has to be cleared before the exception goes on, or no exploration could start
        // again. If the engine has ended, the member is gone and must not be written.
        if (!life.ended()) _exploring = false;
        throw;
    }
    if (life.ended()) co_return;
    const QString outcome = !passed ? u"inconclusive"_s : (*passed ? u"pass"_s : u"frozen"_s);
    CommonPrint::instance().log(u"[smart-select] explore \""_s + node + u"\" \u2192 "_s + outcome);
    _exploring = false;
}

// Probes again the nodes whose failure is still fresh. A pass turns the record into a success,
// another failure renews it, and an undecided probe leaves it as it is.
QCoro::Task<> SmartSelectEngine::recheckBlocked(QStringList names) {
    QStringList blocked;
    QSet<QString> seen;
    for (const QString &n : std::as_const(names)) {
        // Duplicates have to go: two probes of one node in the same batch would make the second
        // outdate the first.
        if (seen.contains(n)) continue;
        seen.insert(n);
        const auto known = freshRecord(n);
        if (known && !known->success) blocked.append(n);
    }
    const Lifetime::Token life = _lifetime.token();
    for (qsizetype start = 0; start < blocked.size(); start += kRecheckBatch) {
        if (life.ended()) co_return;
        // A QCoro task starts running when it is created, so the probes of a batch run side by
        // side. Awaiting them all before the next round keeps the number in flight to one batch.
        std::vector<QCoro::Task<std::optional<bool>>> batch;
        for (qsizetype i = start; i < std::min(start + kRecheckBatch, blocked.size()); ++i)
            batch.push_back(probeNode(blocked.at(i), {}, u"pick"_s, NodeTransport::unknown));
        for (auto &task : batch) co_await std::move(task);
    }
}
