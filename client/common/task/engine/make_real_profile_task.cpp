/*
 * Turns a profile's parsed configuration and the client's patch into one engine configuration.
 * build() moves the raw configuration out of the state and passes it by reference through the
 * writers in turn, each overwriting or adjusting its own part; the rules are taken out, merged and
 * put back last. The helpers throw BuildError as soon as a part has the wrong shape, and
 * makeRealProfile turns that into an error Result, so a caller gets either a whole configuration
 * or a message.
 */
#include "common/task/engine/make_real_profile_task.h"

#include "common/string_ext.h"
#include "models/clash_config/parsed_rule.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <stdexcept>
#include <string>

namespace DnsOverride {

QList<QString> nameservers() {
    return {QStringLiteral("https://1.12.12.12/dns-query"),
            QStringLiteral("https://120.53.53.53/dns-query"),
            QStringLiteral("https://223.6.6.6/dns-query"),
            QStringLiteral("https://223.5.5.5/dns-query"),
            QStringLiteral("https://1.1.1.1/dns-query"),
            QStringLiteral("223.5.5.5"),
            QStringLiteral("119.29.29.29"),
            QStringLiteral("system://")};
}

QList<QString> proxyServerNameservers() { return nameservers().mid(0, 5); }

QList<QString> extraFakeIpFilter() {
    return {QStringLiteral("*.lan"),
            QStringLiteral("*.local"),
            QStringLiteral("+.msftconnecttest.com"),
            QStringLiteral("+.msftncsi.com"),
            QStringLiteral("time.*.com"),
            QStringLiteral("time.*.gov"),
            QStringLiteral("ntp.*.com"),
            QStringLiteral("+.pool.ntp.org"),
            QStringLiteral("stun.*.*"),
            QStringLiteral("+.market.xiaomi.com")};
}

}  // namespace DnsOverride

namespace {

// Carries a message that is already complete for the user; makeRealProfile passes it on without
// the general prefix it gives other exceptions.
class BuildError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string &message) { throw BuildError(message); }

std::string quoted(const std::string &key) { return '"' + key + '"'; }
std::string kind(const Json &v) { return pelko::json::kindName(v).toStdString(); }

template <class E>
std::string name(E e) {
    return pelko::enumName(e).toStdString();
}

Json texts(const QList<QString> &list) {
    Json out = Json::array();
    for (const auto &s : list) out.push_back(s.toStdString());
    return out;
}

// A section that must hold keys: created empty when missing or null, and an
// error when the profile put a scalar or a list there.
Json &ensureMap(Json &parent, const char *key, const std::string &where = {}) {
    // operator[] adds a null when the key is missing, so missing and null take the same path
    // below. Adding a key may move the parent's other values, so a reference returned earlier for
    // the same parent must not be used afterwards.
    Json &v = parent[key];
    if (v.is_null()) v = Json::object();
    if (!v.is_object()) fail(where + quoted(key) + " must be a section of keys, not a " + kind(v));
    return v;
}

// The value found under key when it is present and not null.
Json *present(Json &object, const char *key) {
    // find() adds nothing, so looking leaves the object as it was. The pointer given back goes
    // stale once keys are added to the object or erased from it.
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

void requireTextList(const Json &v, const std::string &what) {
    if (!v.is_array()) fail(what + " must be a list of texts, not a " + kind(v));
    for (const Json &e : v)
        if (!e.is_string()) fail(what + " must be a list of texts; it holds a " + kind(e));
}

std::string textForm(const Json &v) {
    switch (v.type()) {
    // dump() would put quotes around a text, so a text is returned as it is: "8080-8880" stays the
    // same, while the number 443 becomes "443".
    case Json::value_t::string:
        return v.get<std::string>();
    case Json::value_t::null:
        return "null";
    default:
        return v.dump();
    }
}

void writeGeneralKeys(Json &root, const ClashConfig &patch) {
    root["external-controller"] = ExternalControllerStatusExt::value(patch.externalController).toStdString();
    root["external-ui"] = "";
    root["interface-name"] = "";
    root["external-ui-url"] = "";
    root["tcp-concurrent"] = patch.tcpConcurrent;
    root["unified-delay"] = patch.unifiedDelay;
    root["ipv6"] = false;
    root["log-level"] = name(patch.logLevel);
    // Written early so that new keys take these places in the file.
    root["port"] = 0;
    root["socks-port"] = 0;
    root["keep-alive-interval"] = patch.keepAliveInterval;
    root["mixed-port"] = patch.mixedPort;
    // Replaces the 0 written above; assigning to a key that exists keeps its place.
    root["port"] = patch.port;
    root["socks-port"] = patch.socksPort;
    root["redir-port"] = patch.redirPort;
    root["tproxy-port"] = patch.tproxyPort;
    root["find-process-mode"] = name(patch.findProcessMode);
    root["allow-lan"] = patch.allowLan;
    root["mode"] = name(patch.mode);
}

// Only the keys written here are replaced; others the profile has under "tun" stay.
void writeTun(Json &root, const Tun &tun) {
    Json &t = ensureMap(root, "tun");
    t["enable"] = tun.enable;
    t["device"] = tun.device.toStdString();
    t["dns-hijack"] = texts(tun.dnsHijack);
    t["stack"] = name(tun.stack);
    t["route-address"] = texts(tun.routeAddress);
    t["auto-route"] = tun.autoRoute;
}

// The engine matches sniffed ports as texts, so numbers become their text.
void normaliseSnifferPorts(Json &root) {
    Json *sniffer = present(root, "sniffer");
    if (sniffer == nullptr) return;
    if (!sniffer->is_object()) fail("\"sniffer\" must be a section of keys, not a " + kind(*sniffer));
    Json *sniff = present(*sniffer, "sniff");
    if (sniff == nullptr) return;
    if (!sniff->is_object()) fail("\"sniffer\".\"sniff\" must be a section of keys, not a " + kind(*sniff));
    // Entries that are not maps, or have no list of ports, are left as they are. A list [80,
    // "8080-8880"] becomes ["80", "8080-8880"].
    for (auto &entry : *sniff) {
        if (!entry.is_object()) continue;
        auto ports = entry.find("ports");
        if (ports == entry.end() || !ports->is_array()) continue;
        for (Json &p : *ports) p = textForm(p);
    }
}

bool insideDir(const QString &path, const QString &dir) {
#if defined(Q_OS_WIN)
    constexpr auto cs = Qt::CaseInsensitive;
#else
    constexpr auto cs = Qt::CaseSensitive;
#endif
    // The added slash keeps a neighbour with the same beginning out: for /h/app, /h/app/x is
    // inside but /h/app2/x is not. The folder itself does not count as inside.
    return path.startsWith(dir + u'/', cs);
}

// The engine resolves a provider's path against its home directory and
// writes the downloaded file there, so a path from a subscription must not
// lead anywhere else.
void checkKeptPath(Json &entry, const std::string &section, const std::string &provider, const QString &homeDir) {
    const Json *path = present(entry, "path");
    if (path == nullptr) return;
    const std::string where = quoted(section) + " provider " + quoted(provider);
    if (!path->is_string()) fail(where + ": \"path\" must be a text, not a " + kind(*path));
    QString p = QString::fromStdString(path->get<std::string>());
    // Backslashes become slashes first, since cleanPath would otherwise take "..\x" for a plain
    // file name where the backslash is no separator.
    p.replace(u'\\', u'/');
    // With the home directory /h/app, "sub/a.yaml" gives /h/app/sub/a.yaml and passes, while
    // "../a.yaml" gives /h/a.yaml and fails. An absolute path is taken as it is. The entry keeps
    // its own spelling; only this copy is resolved.
    const QString resolved = QDir::cleanPath(QDir(homeDir).absoluteFilePath(p));
    if (!insideDir(resolved, homeDir)) {
        fail(where + ": path " + quoted(path->get<std::string>()) + " is outside the home directory");
    }
}

void rewriteProviders(Json &root, const char *section, const char *kindFolder, const MakeRealProfileState &st,
                      const QString &homeDir) {
    Json *providers = present(root, section);
    if (providers == nullptr) return;
    if (!providers->is_object()) fail(quoted(section) + " must be a section of keys, not a " + kind(*providers));
    // For /h/profiles, profile 7 and "proxies" this is /h/profiles/providers/7/proxies/, so
    // downloads are shared only within one profile and one kind.
    const QString folder = st.profilesPath + QStringLiteral("/providers/") + QString::number(st.profileId) + u'/' +
                           QString::fromLatin1(kindFolder) + u'/';
    for (auto it = providers->begin(); it != providers->end(); ++it) {
        Json &entry = it.value();
        if (!entry.is_object()) {
            fail(quoted(section) + " provider " + quoted(it.key()) + " must be a section of keys, not a " +
                 kind(entry));
        }
        const Json *type = present(entry, "type");
        const Json *url = present(entry, "url");
        // Only an http entry with a url has its path replaced. Any other, an http entry without a
        // url included, keeps its own path and must pass the check.
        if (type != nullptr && *type == "http" && url != nullptr) {
            // Same URL, same file: providers that share a source share the download.
            const QString digest = StringExtension::toMd5(QString::fromStdString(textForm(*url)));
            // This may add a key and so move the entry's values; type and url must not be read
            // after it.
            entry["path"] = QDir::toNativeSeparators(folder + digest).toStdString();
        } else {
            checkKeptPath(entry, section, it.key(), homeDir);
        }
    }
}

void writeHosts(Json &root, const StringPairs &hosts) {
    static const QRegularExpression separators(QStringLiteral("[,\\s;]+"));
    Json &h = ensureMap(root, "hosts");
    for (const auto &[key, value] : hosts.entries()) {
        const QStringList pieces = value.split(separators, Qt::SkipEmptyParts);
        // Two or more pieces become a list, so "a, b" is written as ["a", "b"]; otherwise the
        // value stays a single text.
        if (pieces.size() > 1) h[key.toStdString()] = texts(pieces);
        else h[key.toStdString()] = value.toStdString();
    }
}

Dns overrideDns(const Dns &patch) {
    Dns d = patch;
    d.ipv6 = false;
    d.enhancedMode = DnsMode::redirHost;
    d.nameserverPolicy = {};
    d.nameserver = DnsOverride::nameservers();
    d.fallback = {};
    d.proxyServerNameserver = DnsOverride::proxyServerNameservers();
    // Patterns already in the patch are not added twice, and the patch's own come first.
    for (const QString &pattern : DnsOverride::extraFakeIpFilter())
        if (!d.fakeIpFilter.contains(pattern)) d.fakeIpFilter.push_back(pattern);
    return d;
}

void writeDns(Json &root, const MakeRealProfileState &st) {
    Json &dns = ensureMap(root, "dns");
    const Json *enable = present(dns, "enable");
    // Only the boolean true counts as enabled. With a missing key or the text "true", the client's
    // section replaces the profile's whole, even when overrideDns is off.
    const bool profileDnsEnabled = enable != nullptr && enable->is_boolean() && enable->get<bool>();
    if (st.overrideDns || !profileDnsEnabled) {
        Json own = overrideDns(st.realPatchConfig.dns).toJson();
        own.erase("fallback-filter");
        dns = std::move(own);
    }
    dns["ipv6"] = false;
    if (!st.appendSystemDns) return;
    Json nameserver = Json::array();
    if (const Json *ns = present(dns, "nameserver")) {
        requireTextList(*ns, "\"dns\".\"nameserver\"");
        nameserver = *ns;
    }
    for (const Json &e : nameserver)
        if (e == "system://") return;
    nameserver.push_back("system://");
    dns["nameserver"] = std::move(nameserver);
}

ParsedRule parseOrFail(const QString &line) {
    auto r = ParsedRule::parseString(line);
    if (r.isError()) fail(r.message.toStdString());
    return std::move(*r.data);
}

bool targetsMatch(const ParsedRule &r) {
    return r.ruleTarget && r.ruleTarget->compare(QLatin1StringView("MATCH"), Qt::CaseInsensitive) == 0;
}

// Added rules may route to "MATCH", meaning wherever the profile sends what
// nothing else matched: that is the target of its last usable MATCH rule.
Json finalRules(Json profileRules, const QList<Rule> &added) {
    // With nothing added, the profile's rules are returned without being parsed, so a malformed
    // line among them does not fail the build here.
    if (added.isEmpty()) return profileRules;
    QList<ParsedRule> parsed;
    parsed.reserve(added.size());
    bool anyToMatch = false;
    for (const Rule &r : added) {
        parsed.push_back(parseOrFail(r.value));
        anyToMatch = anyToMatch || targetsMatch(parsed.back());
    }
    std::optional<QString> finalTarget;
    if (anyToMatch) {
        // Searched from the end and only as far as the first MATCH rule with a target; lines
        // before that one are not parsed. The entries must be texts, which build() has checked by
        // now.
        for (auto it = profileRules.rbegin(); it != profileRules.rend(); ++it) {
            const ParsedRule p = parseOrFail(QString::fromStdString(it->get<std::string>()));
            if (p.ruleAction == RuleAction::MATCH && p.ruleTarget && !p.ruleTarget->isEmpty()) {
                finalTarget = p.ruleTarget;
                break;
            }
        }
    }
    Json out = Json::array();
    out.get_ref<Json::array_t &>().reserve(size_t(added.size()) + profileRules.size());
    for (qsizetype i = 0; i < added.size(); ++i) {
        // If the profile's last such rule goes to "Proxy", an added rule aimed at "MATCH" is
        // rewritten to aim at "Proxy". Where none was found, the added rule goes out with its text
        // unchanged.
        if (finalTarget && targetsMatch(parsed.at(i))) {
            ParsedRule p = parsed.at(i);
            p.ruleTarget = finalTarget;
            out.push_back(ParsedRuleExt::value(p).toStdString());
        } else {
            out.push_back(added.at(i).value.toStdString());
        }
    }
    for (Json &r : profileRules) out.push_back(std::move(r));
    return out;
}

// The keys the build may add at the top level, with room to spare.
constexpr size_t kAddedTopLevelKeys = 32;

// A map keeps its entries in a list whose keys are constant, so growing that
// list (reserve included) copies every value rather than moving it: the whole
// profile, over and over as keys are added. The entries are moved into a list
// with room for the added keys instead; only the short keys are copied.
void makeRoomForKeys(Json &map, size_t added) {
    Json::object_t &entries = map.get_ref<Json::object_t &>();
    Json::object_t roomy;
    roomy.reserve(entries.size() + added);
    for (auto &[key, value] : entries) roomy.emplace_back(key, std::move(value));
    entries = std::move(roomy);
}

Json build(MakeRealProfileState &st) {
    if (!st.rawConfig.is_object()) fail("the profile configuration must be a map, not a " + kind(st.rawConfig));
    // Empties rawConfig but leaves the rest of the state, which the steps below still read.
    Json root = std::move(st.rawConfig);
    makeRoomForKeys(root, kAddedTopLevelKeys);
    const ClashConfig &patch = st.realPatchConfig;
    // The home directory is the parent of the profiles folder: /h/profiles gives /h. cleanPath
    // drops a trailing slash, with which path() would return the profiles folder itself.
    const QString homeDir = QFileInfo(QDir::cleanPath(st.profilesPath)).path();

    writeGeneralKeys(root, patch);
    writeTun(root, patch.tun);
    root["geodata-loader"] = name(patch.geodataLoader);
    normaliseSnifferPorts(root);
    // Reports a "profile" that is no map by name; without this, the write to store-selected below
    // would throw the JSON library's own error.
    ensureMap(root, "profile");
    rewriteProviders(root, "proxy-providers", "proxies", st, homeDir);
    rewriteProviders(root, "rule-providers", "rules", st, homeDir);
    // Looked up again: a reference into the top level would not survive keys
    // added to it.
    root["profile"]["store-selected"] = false;
    root["geox-url"] = patch.geoXUrl.toJson();
    root["global-ua"] = patch.globalUa.value_or(st.defaultUA).toStdString();
    writeHosts(root, patch.hosts);
    writeDns(root, st);

    Json rules = Json::array();
    if (auto it = root.find("rules"); it != root.end()) {
        if (!it->is_null()) {
            requireTextList(*it, "\"rules\"");
            rules = std::move(*it);
        }
        // Erased even when null, so that the merged rules are added as a new key at the end.
        root.erase("rules");
    }
    root["rules"] = finalRules(std::move(rules), st.addedRules);
    return root;
}

}  // namespace

Result<Json> makeRealProfile(MakeRealProfileState state) {
    try {
        return Result<Json>::success(build(state));
    } catch (const BuildError &e) {
        // BuildError must be caught before std::exception, its base, or this branch would never be
        // reached.
        return Result<Json>::error(QString::fromStdString(e.what()));
    } catch (const std::exception &e) {
        return Result<Json>::error(QStringLiteral("configuration build failed: ") + QString::fromUtf8(e.what()));
    }
}

// The lambda is mutable so that the captured state can be moved into the build instead of copied
// once more.
QCoro::Task<Result<Json>> makeRealProfileTask(MakeRealProfileState state) {
    auto job = pelko::task::runInWorker(
        [state = std::move(state)]() mutable -> Result<Json> { return makeRealProfile(std::move(state)); });
    co_return co_await job;
}
