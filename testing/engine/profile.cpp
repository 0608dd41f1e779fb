/*
 * Turns a YAML profile into a checked Profile, or into an error text that names the first problem.
 * loadProfile runs loadRaw, which reads, hashes and parses the file, and hands the JSON to
 * profileFromJson, which fills in nodes, groups, rules and providers. confineProviderPaths is a
 * separate step for the caller, working on the finished Profile and relying on isInside.
 */
#include "profile.h"

#include "sha256.h"
#include "yaml_json.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace pelko::standin {
namespace {

// A profile bigger than this is not a profile; it would only eat memory.
constexpr std::uintmax_t kMaxProfileBytes = 64u * 1024 * 1024;

// Types outside the table keep their spelling apart from a capital first letter, so "foo" becomes
// "Foo".
std::string nodeType(const std::string &t) {
    static const std::pair<const char *, const char *> table[] = {
        {"ss", "Shadowsocks"},      {"ssr", "ShadowsocksR"}, {"vmess", "Vmess"},
        {"vless", "Vless"},         {"trojan", "Trojan"},    {"hysteria", "Hysteria"},
        {"hysteria2", "Hysteria2"}, {"tuic", "Tuic"},        {"wireguard", "WireGuard"},
        {"socks5", "Socks5"},       {"http", "Http"},        {"snell", "Snell"},
        {"direct", "Direct"},       {"ssh", "Ssh"}};
    for (const auto &[k, v] : table)
        if (t == k) return v;
    std::string out = t;
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

// A missing key and a value that is not a string both give "", so callers treat them alike: a
// numeric "mode" leaves the default in place, while a numeric "name" is refused as missing.
std::string text(const Json &obj, const char *key) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The digest stays empty here; loadProfile fills it in for failures and successes alike.
ProfileLoad failed(std::string error) { return {std::nullopt, std::move(error), {}}; }

}  // namespace

std::string groupTypeFromProfile(const std::string &type) {
    if (type == "select") return "Selector";
    if (type == "url-test") return "URLTest";
    if (type == "fallback") return "Fallback";
    if (type == "load-balance") return "LoadBalance";
    if (type == "relay") return "Relay";
    return {};
}

bool isBuiltin(const std::string &name) {
    return name == "DIRECT" || name == "REJECT" || name == "REJECT-DROP" || name == "PASS" || name == "GLOBAL";
}

RawLoad loadRaw(const std::filesystem::path &path) {
    std::error_code ec;
    // The size is checked before anything is read, so an oversized file does not get into memory.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return {std::nullopt, "cannot read " + path.string() + ": " + ec.message(), {}};
    if (size > kMaxProfileBytes) return {std::nullopt, "configuration file too large", {}};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {std::nullopt, "cannot open " + path.string(), {}};
    std::stringstream buf;
    buf << in.rdbuf();
    const std::string bytes = buf.str();
    // Taken before parsing, so that the failures below can still report which bytes were at fault.
    const std::string digest = bytesSha256(bytes);
    try {
        auto doc = yamlToJson(YAML::Load(bytes));
        // An empty file parses to null; it counts as an empty mapping, and the profile then runs
        // on its defaults.
        if (doc.is_null()) doc = Json::object();
        if (!doc.is_object()) return {std::nullopt, "configuration is not a mapping", digest};
        return {std::move(doc), {}, digest};
    } catch (const std::exception &e) {
        return {std::nullopt, std::string("yaml: ") + e.what(), digest};
    }
}

// Checks sections in a fixed order and returns at the first error, so a caller gets either a whole
// Profile or none. Absent or null sections are skipped and leave the defaults of Profile.
ProfileLoad profileFromJson(const Json &raw) {
    Profile p;
    p.raw = raw;
    if (auto m = text(raw, "mode"); !m.empty()) {
        if (m != "rule" && m != "global" && m != "direct") return failed("invalid mode: " + m);
        p.mode = m;
    }
    if (auto l = text(raw, "log-level"); !l.empty()) p.logLevel = l;
    if (auto it = raw.find("mixed-port"); it != raw.end() && !it->is_null()) {
        // The type is tested first because get would throw on a string. 0 passes, and a missing or
        // null value keeps the default port.
        if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > 65535)
            return failed("invalid mixed-port");
        p.mixedPort = it->get<int>();
    }

    // Nodes and groups share this one set, since a group member may name either and must not be
    // ambiguous.
    std::set<std::string> names;
    if (auto it = raw.find("proxies"); it != raw.end() && !it->is_null()) {
        if (!it->is_array()) return failed("proxies: not a list");
        for (const auto &e : *it) {
            if (!e.is_object()) return failed("proxies: entry is not a mapping");
            NodeSpec n;
            n.name = text(e, "name");
            const auto type = text(e, "type");
            if (n.name.empty() || type.empty()) return failed("proxy without name or type");
            // insert both records the name and reports a repeat, so the second node called "a"
            // fails here. Built-in names are refused even on first use.
            if (!names.insert(n.name).second || isBuiltin(n.name)) return failed("duplicate proxy name: " + n.name);
            n.type = nodeType(type);
            n.udp = e.value("udp", false) == true;
            // No field, or null, leaves the default behaviour. A value that is not a string fails
            // the same way as text that does not parse.
            if (auto b = e.find("x-standin"); b != e.end() && !b->is_null()) {
                auto parsed = b->is_string() ? parseBehaviour(b->get<std::string>()) : std::nullopt;
                if (!parsed) return failed("proxy " + n.name + ": bad x-standin");
                n.behaviour = *parsed;
            }
            p.nodes.push_back(std::move(n));
        }
    }
    if (auto it = raw.find("proxy-groups"); it != raw.end() && !it->is_null()) {
        if (!it->is_array()) return failed("proxy-groups: not a list");
        for (const auto &e : *it) {
            if (!e.is_object()) return failed("proxy-groups: entry is not a mapping");
            GroupSpec g;
            g.name = text(e, "name");
            g.type = groupTypeFromProfile(text(e, "type"));
            if (g.name.empty()) return failed("proxy group without name");
            if (g.type.empty()) return failed("proxy group " + g.name + ": unsupported type " + text(e, "type"));
            // A profile may define "GLOBAL" itself to order its members; other built-in names are taken.
            if (!names.insert(g.name).second || (isBuiltin(g.name) && g.name != "GLOBAL"))
                return failed("duplicate proxy name: " + g.name);
            // Whatever supported type the profile gave it, GLOBAL becomes a selector; an
            // unsupported type has already failed above.
            if (g.name == "GLOBAL") g.type = "Selector";
            if (auto m = e.find("proxies"); m != e.end() && m->is_array())
                for (const auto &x : *m)
                    if (x.is_string()) g.members.push_back(x.get<std::string>());
            g.testUrl = text(e, "url");
            g.hidden = e.value("hidden", false) == true;
            g.icon = text(e, "icon");
            if (auto iv = e.find("interval"); iv != e.end() && iv->is_number_integer())
                g.intervalS = static_cast<int>(std::clamp<std::int64_t>(iv->get<std::int64_t>(), 0, 86400));
            p.groups.push_back(std::move(g));
        }
    }
    // Runs after all groups are read, so a group may list one that is defined further down.
    for (const auto &g : p.groups)
        for (const auto &m : g.members)
            if (!names.contains(m) && !isBuiltin(m))
                return failed("proxy group " + g.name + ": proxy " + m + " not found");

    if (auto it = raw.find("rules"); it != raw.end() && !it->is_null()) {
        if (!it->is_array()) return failed("rules: not a list");
        for (const auto &r : *it)
            if (r.is_string()) p.rules.push_back(r.get<std::string>());
    }
    // Providers are read leniently: a section or entry that is not a mapping is skipped without an
    // error, and a type other than "http" or "inline" is taken as a file.
    for (const auto &[key, kind] : {std::pair{"proxy-providers", "Proxy"}, std::pair{"rule-providers", "Rule"}}) {
        auto it = raw.find(key);
        if (it == raw.end() || !it->is_object()) continue;
        for (const auto &[name, e] : it->items()) {
            if (!e.is_object()) continue;
            const auto t = text(e, "type");
            ProviderSpec s{name, kind, t == "http" ? "HTTP" : t == "inline" ? "Inline" : "File", text(e, "path")};
            p.providers.push_back(std::move(s));
        }
    }
    return {std::move(p), {}, {}};
}

ProfileLoad loadProfile(const std::filesystem::path &path) {
    auto raw = loadRaw(path);
    if (!raw.raw) return {std::nullopt, raw.error, raw.sha256};
    auto loaded = profileFromJson(*raw.raw);
    loaded.sha256 = raw.sha256;
    return loaded;
}

// weakly_canonical follows links in the part of the path that exists and accepts a missing rest,
// so a file not yet created can be judged too. An error on either path counts as outside.
bool isInside(const std::filesystem::path &dir, const std::filesystem::path &file) {
    std::error_code ec;
    const auto d = std::filesystem::weakly_canonical(dir, ec);
    if (ec) return false;
    const auto f = std::filesystem::weakly_canonical(file, ec);
    if (ec) return false;
    // Compared part by part, not as text: "/a/bc" starts with the characters of "/a/b" but is not
    // below it.
    auto di = d.begin(), fi = f.begin();
    for (; di != d.end(); ++di, ++fi)
        if (fi == f.end() || *di != *fi) return false;
    // Something must remain after the shared parts, so the folder itself does not count as inside.
    return fi != f.end();
}

// Rewrites the paths in place and stops at the first one that is refused, so after an error the
// providers before it are already changed. Those without a path are left as they are.
std::string confineProviderPaths(Profile &profile, const std::filesystem::path &home) {
    for (auto &p : profile.providers) {
        if (p.path.empty()) continue;
        const std::filesystem::path given(p.path);
        const auto placed = given.is_absolute() ? given : home / given;
        // Without a home folder there is nothing to be inside, so each path given is refused.
        if (home.empty() || !isInside(home, placed))
            return "provider " + p.name + ": path " + p.path + " is outside the home folder";
        p.path = placed.lexically_normal().string();
    }
    return {};
}

}  // namespace pelko::standin
