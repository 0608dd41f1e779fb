/*
 * Finds the CDN addresses that answer fastest and stores them in the endpoint pool.
 * optimizeCloudflare collects addresses and a server name from the pool's table, and pick adds
 * seeds and random addresses from the configured ranges, probes them batch by batch and keeps the
 * quickest. If none answers, the first seeds are taken and marked as not measured. The result is
 * stored with its time, which cfPrefStale later compares with the clock.
 */
#include "common/antiblock/cf_optimizer.h"

#include "common/antiblock/endpoint_pool.h"
#include "common/antiblock/ip_literal.h"
#include "common/antiblock/log.h"
#include "common/antiblock/network_targets.h"
#include "common/antiblock/tls_probe.h"
#include "common/antiblock/trusted_roots.h"
#include "common/caught.h"
#include "common/clock.h"
#include "common/completer.h"
#include "common/list_ext.h"
#include "platform/preferences_store.h"

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Six hours.
constexpr qint64 kStaleAfterMs = 21'600'000;

// Runs one batch side by side; resumes when every probe of it has ended.
QCoro::Task<QList<CfProbe>> probeBatch(const CfOptimizer &optimizer, QStringList ips, QString serverName) {
    struct State {
        int pending = 0;
        QList<CfProbe> answered;
        Completer<bool> done;
    };
    auto state = std::make_shared<State>();
    // Set in full before the first probe starts, because a probe may end without suspending;
    // counting up inside the loop could reach zero and complete the batch early.
    state->pending = int(ips.size());
    for (const auto &ip : ips) {
        // The address, name and state are parameters and not captures, so they live in the
        // coroutine's own frame after this temporary lambda is gone. The optimizer is only
        // referenced and must outlast the batch.
        [](const CfOptimizer &o, QString ip, QString name, std::shared_ptr<State> s) -> QCoro::Task<> {
            std::optional<CfProbe> probe;
            try {
                auto run = o._probe(ip, name);
                probe = co_await run;
            } catch (...) {
                // A probe never fails outward: the address is only absent.
                logCaught(u"[GW] address probe failed"_s);
                probe.reset();
            }
            if (probe) s->answered.append(*probe);
            if (--s->pending == 0) s->done.complete(true);
        }(optimizer, ip, serverName, state);
    }
    // Skipped when the probes have all ended already, and for an empty batch, where nothing would
    // ever complete the wait.
    if (state->pending > 0) co_await state->done;
    co_return state->answered;
}

}  // namespace

CfOptimizerSettings CfOptimizerSettings::fromTargets() {
    const NetworkTargets &t = NetworkTargets::current();
    CfOptimizerSettings s;
    s.port = t.cdnProbePort;
    s.seeds = t.cdnSeeds;
    s.ranges = t.cdnRanges;
    s.extraRoots = extraTrustedRoots();
    return s;
}

std::optional<quint32> CfOptimizer::_ipToInt(const QString &ip) {
    const QStringList parts = ip.split(u'.');
    if (parts.size() != 4) return std::nullopt;
    quint32 value = 0;
    for (const auto &p : parts) {
        if (p.isEmpty() || p.size() > 3) return std::nullopt;
        bool ok = false;
        const uint octet = p.toUInt(&ok, 10);
        if (!ok || octet > 255) return std::nullopt;
        value = (value << 8) | octet;
    }
    return value;
}

QString CfOptimizer::_intToIp(quint32 v) {
    return u"%1.%2.%3.%4"_s.arg(v >> 24).arg((v >> 16) & 0xff).arg((v >> 8) & 0xff).arg(v & 0xff);
}

std::optional<QString> CfOptimizer::_randomInCidr(const QString &range, QRandomGenerator &rng) {
    const QStringList parts = range.split(u'/');
    if (parts.size() != 2) return std::nullopt;
    const auto base = _ipToInt(parts[0]);
    if (!base) return std::nullopt;
    bool ok = false;
    int prefix = parts[1].toInt(&ok);
    // A prefix that is not a number counts as 32, so the address before the slash is returned as
    // it stands.
    if (!ok) prefix = 32;
    if (prefix < 0 || prefix > 32) return std::nullopt;
    if (prefix == 32) return parts[0];
    const int hostBits = 32 - prefix;
    // For a /24 the span is 256, the draw gives 0 to 254 and the offset is 1 to 255, so the base
    // address itself is never chosen. The span is capped for prefixes 0 and 1 to stay within 31
    // bits. No host bits are masked off, so the range is expected to start at its network address.
    const quint64 span = hostBits >= 31 ? 2'147'483'647ULL : (1ULL << hostBits);
    const quint64 offset = 1 + rng.bounded(quint32(span - 1));  // 0 .. span-2, plus one
    return _intToIp(quint32((quint64(*base) + offset) & 0xffffffffULL));
}

QStringList CfOptimizer::_sample(QRandomGenerator &rng) const {
    QStringList sample;
    if (_s.ranges.isEmpty()) return sample;
    // Duplicates and unreadable ranges use up a draw without adding anything. The draw limit ends
    // the loop when the ranges are too small to fill the sample: a /30 offers just three
    // addresses.
    for (int draw = 0; draw < kMaxDraws && sample.size() < kSampleSize; ++draw) {
        const QString &range = _s.ranges[int(rng.bounded(quint32(_s.ranges.size())))];
        if (const auto ip = _randomInCidr(range, rng); ip && !ip->isEmpty()) ListExt::appendOnce(sample, *ip);
    }
    return sample;
}

QCoro::Task<std::optional<CfProbe>> CfOptimizer::_probe(QString ip, QString serverName) const {
    // A probe connects to what it is given: a host name here would go to the
    // system resolver and a working name would end up among the addresses.
    if (!isIpAddressLiteral(ip)) co_return std::nullopt;
    TlsProbeSpec spec;
    spec.address = ip;
    spec.port = _s.port;
    spec.serverName = serverName;
    spec.extraRoots = _s.extraRoots;
    spec.connectLimit = _s.probeTimeout;
    spec.handshakeLimit = _s.probeTimeout;
    auto probe = tlsProbe(spec);
    const auto ms = co_await probe;
    if (!ms) co_return std::nullopt;
    co_return CfProbe{ip, *ms};
}

QCoro::Task<CfPick> CfOptimizer::pick(QStringList candidates, QString serverName) const {
    QStringList list;
    // Tried in the order table addresses, seeds, random sample; an address seen before is not
    // probed twice.
    const auto add = [&list](const QString &candidate) {
        if (candidate.isEmpty() || list.contains(candidate)) return;
        if (!isIpAddressLiteral(candidate)) {
            gwLog(u"CF pick: skipping candidate "_s + gwMaskIp(candidate) + u" (not an IP address)"_s);
            return;
        }
        list.append(candidate);
    };
    for (const auto &c : candidates) add(c);
    for (const auto &s : _s.seeds) add(s);
    QRandomGenerator rng(QRandomGenerator::global()->generate());
    for (const auto &s : _sample(rng)) add(s);

    // At least 1, since the loop below advances by this number and would never end with 0.
    const int concurrency = std::max(1, _s.concurrency);
    gwLog(u"CF pick: "_s + QString::number(list.size()) + u" candidates, concurrency "_s +
          QString::number(concurrency) + u" "_s +
          (serverName.isEmpty() ? u"TCP probe"_s : u"TLS handshake("_s + gwMaskHost(serverName) + u")"_s) +
          u", measuring RTT…"_s);

    QList<CfProbe> answered;
    for (qsizetype i = 0; i < list.size(); i += concurrency) {
        // The next batch waits for the slowest probe of this one: 10 addresses at a concurrency of
        // 4 run as 4, 4 and 2.
        auto batch = probeBatch(*this, list.mid(i, concurrency), serverName);
        answered += co_await batch;
    }
    if (answered.isEmpty()) {
        gwLog(u"CF pick: no reachable IP, falling back to seeds"_s);
        co_return CfPick{_s.seeds.mid(0, kPicked), false};
    }
    // Addresses with equal times stay in the order in which they answered, with earlier batches
    // first.
    std::stable_sort(answered.begin(), answered.end(), [](const CfProbe &a, const CfProbe &b) { return a.ms < b.ms; });
    CfPick result{{}, true};
    for (qsizetype i = 0; i < answered.size() && i < kPicked; ++i) result.ips.append(answered[i].ip);
    gwLog(u"CF pick: selected "_s + QString::number(result.ips.size()) + u", fastest "_s +
          QString::number(answered.first().ms) + u"ms"_s);
    co_return result;
}

// The copy in memory changes first and stays changed even if the write to the preferences returns
// false.
bool EndpointPool::storeCfPref(const QStringList &ips, const QDateTime &at) {
    _cfPrefIps = ips;
    _cfPrefAt = at;
    nlohmann::ordered_json j;
    auto arr = nlohmann::ordered_json::array();
    for (const auto &ip : ips) arr.push_back(ip.toStdString());
    j["ips"] = arr;
    j["at"] = at.toMSecsSinceEpoch();
    return _prefs.setString(QString::fromLatin1(CfOptimizer::kPrefKey), QString::fromStdString(j.dump()));
}

QCoro::Task<GwOutcome<CfOptimizeResult>> optimizeCloudflare(EndpointPool &pool, CfOptimizerSettings settings) {
    QStringList candidates;
    QString serverName;
    const auto walk = [&](const EndpointTable &table, bool addresses) {
        for (const auto &[type, list] : table)
            for (const auto &e : list) {
                if (e.provider != u"cloudflare") continue;
                if (addresses)
                    for (const auto &ip : e.ips)
                        if (!ip.isEmpty()) ListExt::appendOnce(candidates, ip);
                // The first matching entry with an SNI or a host supplies the one server name used
                // for all probes.
                if (serverName.isEmpty() && (!e.sni.isEmpty() || !e.host.isEmpty())) serverName = e.serverName();
            }
    };
    walk(pool.table(), true);
    // The built-in table is asked only for a name; its addresses do not become candidates.
    if (serverName.isEmpty()) walk(EndpointPool::builtInTable(), false);

    const CfOptimizer optimizer(std::move(settings));
    auto picking = optimizer.pick(candidates, serverName);
    const CfPick picked = co_await picking;
    // Nothing is stored here, so an earlier preference stays in place.
    if (picked.ips.isEmpty()) co_return CfOptimizeResult{0, false};
    // Seeds that were not measured are stored too, with the same kind of time stamp; only the
    // returned flag tells them apart.
    if (!pool.storeCfPref(picked.ips, Clock::instance().now()))
        co_return GwError::platform(GwError::Kind::os, u"preferred CDN addresses could not be stored"_s);
    co_return CfOptimizeResult{int(picked.ips.size()), picked.measured};
}

QCoro::Task<GwOutcome<CfOptimizeResult>> optimizeCloudflare(EndpointPool &pool) {
    auto run = optimizeCloudflare(pool, CfOptimizerSettings::fromTargets());
    co_return co_await run;
}

bool cfPrefStale(const EndpointPool &pool) {
    const auto &at = pool.cfPrefAt();
    if (!at) return true;
    // An age of exactly six hours is still fresh; one millisecond more is stale.
    return Clock::instance().now().toMSecsSinceEpoch() - at->toMSecsSinceEpoch() > kStaleAfterMs;
}
