/*
 * Keeps one entry per provider of the profile, with the number of items it holds and the time of
 * its last update. load replaces all entries and counts from the files; update recounts one from
 * its file, while sideLoad counts from text the caller passes in. list and find report the entries
 * as JSON.
 */
#include "providers.h"

#include "connections.h"
#include "yaml_json.h"

#include <algorithm>

namespace pelko::standin {
namespace {

// None means there is no list under the expected key, which differs from 0 for an empty list:
// sideLoad reports the first as an error, countFile turns both into 0.
std::optional<std::int64_t> countEntries(const Json &doc, const std::string &kind) {
    const char *key = kind == "Proxy" ? "proxies" : "payload";
    if (!doc.is_object()) return std::nullopt;
    auto it = doc.find(key);
    if (it == doc.end() || !it->is_array()) return std::nullopt;
    return static_cast<std::int64_t>(it->size());
}

// A missing, unreadable or unparsable file counts as 0, so its provider still appears in the list.
std::int64_t countFile(const ProviderSpec &spec) {
    if (spec.path.empty()) return 0;
    auto raw = loadRaw(spec.path);
    if (!raw.raw) return 0;
    return countEntries(*raw.raw, spec.kind).value_or(0);
}

}  // namespace

void Providers::load(const Profile &profile) {
    _entries.clear();
    const auto now = isoNow();
    for (const auto &spec : profile.providers) _entries.push_back({spec, countFile(spec), now});
}

Json Providers::toJson(const Entry &e) {
    return {{"name", e.spec.name},
            {"type", e.spec.kind},
            {"path", e.spec.path},
            {"count", e.count},
            {"vehicle-type", e.spec.vehicle},
            {"update-at", e.updatedAt}};
}

Json Providers::list() const {
    Json out = Json::array();
    for (const auto &e : _entries) out.push_back(toJson(e));
    return out;
}

std::optional<Json> Providers::find(const std::string &name) const {
    auto it = std::find_if(_entries.begin(), _entries.end(), [&](const auto &e) { return e.spec.name == name; });
    if (it == _entries.end()) return std::nullopt;
    return toJson(*it);
}

// The pointer leads into _entries and must not be kept across load, which clears them.
Providers::Entry *Providers::entry(const std::string &name) {
    auto it = std::find_if(_entries.begin(), _entries.end(), [&](const auto &e) { return e.spec.name == name; });
    return it == _entries.end() ? nullptr : &*it;
}

std::string Providers::update(const std::string &name) {
    auto *e = entry(name);
    if (e == nullptr) return "provider " + name + " not found";
    e->count = countFile(e->spec);
    e->updatedAt = isoNow();
    return {};
}

std::string Providers::sideLoad(const std::string &name, const std::string &content) {
    auto *e = entry(name);
    if (e == nullptr) return "provider " + name + " not found";
    try {
        // Just the count is kept, not the content. Entry fields are written after parsing and
        // counting succeed, so a failure leaves the old count and time.
        auto count = countEntries(yamlToJson(YAML::Load(content)), e->spec.kind);
        if (!count) return "provider " + name + ": no " + (e->spec.kind == "Proxy" ? "proxies" : "payload") + " list";
        e->count = *count;
        e->updatedAt = isoNow();
        return {};
    } catch (const std::exception &ex) {
        return std::string("provider ") + name + ": " + ex.what();
    }
}

}  // namespace pelko::standin
