/*
 * Holds a table of gateway endpoints per request type and hands out the list to try for a type.
 * load() fills the table from the preferences store, or from the network targets when nothing
 * usable is stored; both go through parseTable(), as do the maps given to updateFrom(). A type the
 * table lacks is served from the built-in table. The CDN address pick is kept beside the table and
 * mixed in only when forType() reads a list, so it is not written back with the endpoints.
 * seedFromHosts() appends resolved hosts to the lists.
 */
#include "common/antiblock/endpoint_pool.h"

#include "common/antiblock/cf_optimizer.h"
#include "common/antiblock/ip_literal.h"
#include "common/antiblock/network_targets.h"
#include "common/caught.h"
#include "common/json.h"
#include "common/list_ext.h"
#include "platform/preferences_store.h"

using namespace Qt::StringLiterals;

namespace {

const QString kEndpointsKey = u"gw_endpoints_json"_s;
const QString kListVersionKey = u"gw_list_version"_s;

nlohmann::ordered_json builtInJson() {
    const NetworkTargets &t = NetworkTargets::current();
    const auto entry = [&](const char *provider, QStringList ips, const QString &host,
                           const std::optional<QString> &doh, int weight) {
        nlohmann::ordered_json e;
        e["provider"] = provider;
        auto arr = nlohmann::ordered_json::array();
        for (const auto &ip : ips) arr.push_back(ip.toStdString());
        e["ips"] = arr;
        e["sni"] = host.toStdString();
        e["host"] = host.toStdString();
        e["path"] = "/api/v1";
        e["port"] = t.builtinPort;
        e["doh"] = doh ? nlohmann::ordered_json(doh->toStdString()) : nlohmann::ordered_json();
        e["weight"] = weight;
        return e;
    };
    // Order matters here, because send() walks a list as it stands and does not sort it by weight.
    // If every entry is usable and there is no CDN pick, the four single-address entries fill the
    // first batch at the default fan-out of 4, and the four addresses of the two "cloudflare"
    // entries fill the second.
    const auto list = [&](int esaWeight, int vpsWeight, bool cdnB1First) {
        auto arr = nlohmann::ordered_json::array();
        arr.push_back(entry("aliyun-esa", {t.addrE}, t.hostA1, t.resolverR1, esaWeight));
        arr.push_back(entry("aliyun-esa", {t.addrE}, t.hostA2, t.resolverR1, esaWeight));
        arr.push_back(entry("vps", {t.addrV}, t.hostA1, std::nullopt, vpsWeight));
        arr.push_back(entry("vps", {t.addrV}, t.hostA2, std::nullopt, vpsWeight));
        const auto b1 = entry("cloudflare", {t.addrC1, t.addrC2}, t.hostB1, t.resolverR2, 80);
        const auto b2 = entry("cloudflare", {t.addrC2, t.addrC1}, t.hostB2, t.resolverR2, 80);
        arr.push_back(cdnB1First ? b1 : b2);
        arr.push_back(cdnB1First ? b2 : b1);
        return arr;
    };
    nlohmann::ordered_json j;
    j["sub"] = list(110, 100, true);
    j["auth"] = list(100, 90, false);
    j["control"] = list(110, 100, false);
    return j;
}

// `found` tells a missing type from a present one; baseListFor() falls back to the built-in table
// on that flag, not on an empty list.
QList<Endpoint> listIn(const EndpointTable &table, const QString &type, bool *found) {
    for (const auto &[name, list] : table)
        if (name == type) {
            *found = true;
            return list;
        }
    *found = false;
    return {};
}

// An existing type keeps its position in the table; a new one goes to the end.
void putList(EndpointTable &table, const QString &type, QList<Endpoint> list) {
    for (auto &entry : table)
        if (entry.first == type) {
            entry.second = std::move(list);
            return;
        }
    table.append({type, std::move(list)});
}

}  // namespace

// Only references are kept, so the transport and the store must outlive the pool.
EndpointPool::EndpointPool(AntiblockTransport &transport, PreferencesStore &prefs)
    : _transport(transport), _prefs(prefs) {}

// One hook for the whole process, shared by all pools; the caller installs it by assigning to the
// returned reference.
std::function<void(const GwError &)> &EndpointPool::unreachableHook() {
    static std::function<void(const GwError &)> hook;
    return hook;
}

// Values that are not arrays and items that are not objects are skipped, and unusable endpoints
// are dropped, but an error from Endpoint::fromJson() fails the whole table. A type left without
// endpoints gets no entry: {"sub": [one usable], "auth": []} yields a table with "sub" alone, and
// "auth" is then served from the built-in table.
GwOutcome<EndpointTable> EndpointPool::parseTable(const nlohmann::ordered_json &map) {
    EndpointTable table;
    if (!map.is_object()) return GwError::platform(GwError::Kind::format, u"endpoint map is not an object"_s);
    for (const auto &[key, value] : map.items()) {
        if (!value.is_array()) continue;
        QList<Endpoint> list;
        for (const auto &item : value) {
            if (!item.is_object()) continue;
            auto e = Endpoint::fromJson(item);
            if (!e) return e.error();
            if (e.value().usable()) list.append(e.value());
        }
        if (!list.isEmpty()) table.append({QString::fromStdString(key), list});
    }
    return table;
}

// Built anew from the current network targets on each call; a parse error gives an empty table.
EndpointTable EndpointPool::builtInTable() {
    auto t = parseTable(builtInJson());
    return t ? t.value() : EndpointTable{};
}

void EndpointPool::load() {
    if (const auto cf = _prefs.getString(QString::fromLatin1(CfOptimizer::kPrefKey)); cf && !cf->isEmpty()) {
        const auto j = pelko::json::parseOrDiscarded(cf->toUtf8());
        if (j.is_object()) {
            QStringList ips;
            if (j.contains("ips") && j["ips"].is_array())
                for (const auto &v : j["ips"])
                    // A pick of an earlier build may hold a host name: it is no address.
                    if (const QString s = jsonText(v); isIpAddressLiteral(s)) ips.append(s);
            // A stored object replaces both fields, even when it holds no valid address; a missing
            // or unreadable preference leaves them as they were. "at" is in milliseconds since the
            // epoch.
            _cfPrefIps = ips;
            _cfPrefAt = j.contains("at") && j["at"].is_number_integer()
                            ? std::optional(QDateTime::fromMSecsSinceEpoch(j["at"].get<qint64>()))
                            : std::nullopt;
        }
    }
    _listVersion = _prefs.getString(kListVersionKey).value_or(QString());
    if (const auto stored = _prefs.getString(kEndpointsKey); stored && !stored->isEmpty()) {
        const auto j = pelko::json::parseOrDiscarded(stored->toUtf8());
        // A stored table counts only if at least one endpoint in it is usable; otherwise control
        // falls through to the built-in table.
        if (j.is_object())
            if (auto t = parseTable(j); t && !t.value().isEmpty()) {
                _table = t.value();
                return;
            }
    }
    _table = builtInTable();
}

GwOutcome<GwVoid> EndpointPool::updateFrom(const nlohmann::ordered_json &map, const QString &listVersion) {
    auto parsed = parseTable(map);
    if (!parsed) return parsed.error();
    // A map without one usable endpoint counts as success but changes neither the table nor the
    // version, so an empty answer cannot wipe a working list.
    if (parsed.value().isEmpty()) return GwVoid{};
    _table = parsed.value();
    _listVersion = listVersion;
    // The map is stored as received, with the entries parseTable() dropped; load() filters them
    // again. On a failed write the caller gets an error, yet the new table stays in use for this
    // run.
    if (!_prefs.setString(kEndpointsKey, QString::fromStdString(map.dump())) ||
        !_prefs.setString(kListVersionKey, listVersion))
        return GwError::platform(GwError::Kind::os, u"endpoint table could not be stored"_s);
    return GwVoid{};
}

// The fallback works per type. A type unknown to both tables gives an empty list, which send()
// reports as unreachable.
QList<Endpoint> EndpointPool::baseListFor(const QString &type) const {
    bool found = false;
    QList<Endpoint> list = listIn(_table, type, &found);
    if (!found) list = listIn(builtInTable(), type, &found);
    return list;
}

QList<Endpoint> EndpointPool::forType(const QString &type) const {
    QList<Endpoint> list = baseListFor(type);
    if (_cfPrefIps.isEmpty()) return list;
    // Picked addresses go in front so that they are tried first: with a pick [P] and addresses [A,
    // B], withIps() receives [P, A, B]. `list` is a copy, so the table itself stays without the
    // pick.
    for (auto &e : list)
        if (e.provider == u"cloudflare") e = e.withIps(_cfPrefIps + e.ips);
    return list;
}

void EndpointPool::recordUsage(const QString &type, const Endpoint &endpoint, const QString &ip) {
    _usage->insert(type, {endpoint.id, endpoint.provider, endpoint.host, ip});
}

GatewayRuleSeeds EndpointPool::ruleSeeds() const {
    GatewayRuleSeeds seeds;
    const auto walk = [&](const EndpointTable &table) {
        for (const auto &[type, list] : table)
            for (const auto &e : list) {
                if (!e.host.isEmpty() && e.host.contains(u'.')) ListExt::appendOnce(seeds.hosts, e.host);
                // Only addresses make a valid IP rule; a host name listed as an
                // address is no route the engine can match.
                for (const auto &ip : e.ips)
                    if (isIpAddressLiteral(ip)) ListExt::appendOnce(seeds.ips, ip);
            }
    };
    walk(_table);
    // The built-in table is walked as well because baseListFor() can serve a type from it at any
    // time, and its hosts need direct rules too.
    walk(builtInTable());
    for (const auto &ip : _cfPrefIps)
        if (isIpAddressLiteral(ip)) ListExt::appendOnce(seeds.ips, ip);
    return seeds;
}

QStringList EndpointPool::buildDirectRules(const GatewayRuleSeeds &seeds) {
    QStringList rules;
    for (const auto &h : seeds.hosts) rules.append(u"DOMAIN,"_s + h + u",DIRECT"_s);
    // A colon marks an IPv6 address. /128 and /32 both cover exactly one address, and no-resolve
    // keeps the rule from causing a DNS lookup.
    for (const auto &ip : seeds.ips)
        rules.append(ip.contains(u':') ? u"IP-CIDR6,"_s + ip + u"/128,DIRECT,no-resolve"_s
                                       : u"IP-CIDR,"_s + ip + u"/32,DIRECT,no-resolve"_s);
    return rules;
}

QStringList gatewayDirectRules(const EndpointPool &pool) {
    try {
        return EndpointPool::buildDirectRules(pool.ruleSeeds());
    } catch (...) {
        reportCaught(u"[GW] direct rules not built"_s);
        return {};
    }
}

nlohmann::ordered_json EndpointPool::serialize() const {
    // Starts as an object so that an empty table is written as {} and not as null.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const auto &[type, list] : _table) {
        auto arr = nlohmann::ordered_json::array();
        for (const auto &e : list) arr.push_back(e.toJson());
        j[type.toStdString()] = arr;
    }
    return j;
}

// Adds each resolved host as a "direct" endpoint to all three types and returns the number of
// entries added, so one new host can count as 3. Arguments are taken by value because the
// coroutine uses them after it has suspended.
QCoro::Task<GwOutcome<int>> EndpointPool::seedFromHosts(QStringList hosts, QHash<QString, QStringList> known) {
    QStringList clean;
    for (const auto &raw : hosts) {
        const QString h = raw.trimmed();
        // Only bare host names pass: a URL, a host with a port or a single label without a dot is
        // dropped.
        if (h.isEmpty() || !h.contains(u'.') || h.contains(u'/') || h.contains(u':') || h.contains(u' ')) continue;
        ListExt::appendOnce(clean, h);
    }
    if (clean.isEmpty()) co_return 0;
    // A copy, so the same targets hold across all the waits below.
    const NetworkTargets targets = NetworkTargets::current();
    QList<QPair<QString, QStringList>> found;
    for (const auto &host : clean) {
        QStringList ips = known.value(host);
        if (ips.isEmpty()) {
            Endpoint probe;
            probe.id = -1;
            probe.provider = u"direct"_s;
            probe.sni = probe.host = host;
            probe.weight = 1;
            // The second resolver is asked only if the first gives no address; a host that neither
            // resolves is left out.
            const QStringList resolvers{targets.resolverR1, targets.resolverR3};
            for (const auto &resolver : resolvers) {
                probe.doh = resolver;
                auto lookup = _transport.resolveViaDoh(probe, host);
                ips = co_await lookup;
                if (!ips.isEmpty()) break;
            }
        }
        if (!ips.isEmpty()) found.append({host, ips});
    }
    if (found.isEmpty()) co_return 0;
    qint64 startId = 9000;
    int total = 0;
    const QStringList types{u"control"_s, u"auth"_s, u"sub"_s};
    for (const auto &type : types) {
        // Read after the last wait, so an update installed during the lookups is kept.
        // baseListFor() is used rather than forType() because this list goes into the table, where
        // the CDN pick does not belong.
        QList<Endpoint> copy = baseListFor(type);
        QStringList present;
        for (const auto &e : copy) present.append(e.host);
        qint64 nextId = startId;
        for (const auto &[host, ips] : found) {
            if (present.contains(host)) continue;
            Endpoint e;
            e.id = nextId++;
            e.provider = u"direct"_s;
            e.ips = dedupAddresses(ips);
            e.sni = e.host = host;
            e.doh = targets.resolverR1;
            e.weight = 1;
            copy.append(e);
            ++total;
        }
        // Keeps the id ranges of the types apart: with 6 entries and 2 new hosts, "control" uses
        // 9000 and 9001, the list has grown to 8, and "auth" starts at 9008.
        startId += copy.size();
        // A type that came from the built-in table now has its own list in `_table`, which hides
        // the built-in one from here on.
        putList(_table, type, copy);
    }
    if (total > 0 && !_prefs.setString(kEndpointsKey, QString::fromStdString(serialize().dump())))
        co_return GwError::platform(GwError::Kind::os, u"endpoint table could not be stored"_s);
    co_return total;
}
