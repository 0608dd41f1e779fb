#pragma once

#include "behaviour.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pelko::standin {

using Json = nlohmann::ordered_json;

struct NodeSpec {
    std::string name;
    std::string type;  // as the engine reports it: "Shadowsocks", "Vmess", ...
    bool udp = false;
    Behaviour behaviour;  // from the profile's "x-standin" field
};

struct GroupSpec {
    std::string name;
    std::string type;  // "Selector", "URLTest", "Fallback", "LoadBalance" or "Relay"
    std::vector<std::string> members;
    std::string testUrl;
    bool hidden = false;
    std::string icon;
    int intervalS = 0;  // URLTest: seconds between health checks, 0 for none
};

struct ProviderSpec {
    std::string name;
    std::string kind;     // "Proxy" or "Rule"
    std::string vehicle;  // "HTTP", "File" or "Inline"
    std::string path;
};

struct Profile {
    Json raw;  // the whole file as JSON, keys in file order
    std::vector<NodeSpec> nodes;
    std::vector<GroupSpec> groups;
    std::vector<std::string> rules;
    std::vector<ProviderSpec> providers;
    std::string mode = "rule";
    std::string logLevel = "info";
    int mixedPort = 7890;
};

struct ProfileLoad {
    std::optional<Profile> profile;
    std::string error;   // set when profile is none
    std::string sha256;  // of the exact bytes read
};

// The file as JSON (getConfig) or the reason it cannot be read.
struct RawLoad {
    std::optional<Json> raw;
    std::string error;
    std::string sha256;  // of the exact bytes read, also when they do not parse
};

[[nodiscard]] RawLoad loadRaw(const std::filesystem::path &path);
// Reads and checks a profile the way an engine must before running it: every
// group member has to name a node, a group or a built-in.
[[nodiscard]] ProfileLoad loadProfile(const std::filesystem::path &path);
[[nodiscard]] ProfileLoad profileFromJson(const Json &raw);

// Places every provider file inside `home`: a relative path is taken from
// there, and a path that leads elsewhere (absolute, "..", a link out) is an
// error. A profile comes from outside, and the engine must not become a way
// to read or write any file of the machine.
[[nodiscard]] std::string confineProviderPaths(Profile &profile, const std::filesystem::path &home);
// True when `file` lies below `dir` once both are resolved.
[[nodiscard]] bool isInside(const std::filesystem::path &dir, const std::filesystem::path &file);

// Engine spelling of a profile group type ("select" -> "Selector"); empty when unknown.
[[nodiscard]] std::string groupTypeFromProfile(const std::string &type);
[[nodiscard]] bool isBuiltin(const std::string &name);

}  // namespace pelko::standin
