/*
 * Converts a yaml-cpp tree to JSON by recursion, one call per node, and leaves the typing of
 * unquoted scalars to plainScalar. Ordered JSON keeps map keys in the order they are read.
 */
#include "yaml_json.h"

#include <charconv>
#include <cstdint>
#include <string>

namespace pelko::standin {
namespace {

nlohmann::ordered_json plainScalar(const std::string &s) {
    if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") return nullptr;
    if (s == "true" || s == "True" || s == "TRUE") return true;
    if (s == "false" || s == "False" || s == "FALSE") return false;
    std::int64_t i = 0;
    const char *end = s.data() + s.size();
    // The whole text must be consumed, so "12" is a number while "12ms" goes on to the later
    // tests.
    if (auto [p, ec] = std::from_chars(s.data(), end, i); ec == std::errc() && p == end) return i;
    double d = 0;
    // Without this condition "nan", "inf" and integers too large for 64 bits would turn into
    // doubles; they stay texts.
    if (s.find_first_of(".eE") != std::string::npos)
        if (auto [p, ec] = std::from_chars(s.data(), end, d); ec == std::errc() && p == end) return d;
    return s;
}

}  // namespace

nlohmann::ordered_json yamlToJson(const YAML::Node &node) {
    switch (node.Type()) {
    case YAML::NodeType::Null:
    case YAML::NodeType::Undefined:
        return nullptr;
    case YAML::NodeType::Scalar:
        // yaml-cpp tags quoted scalars "!": they are texts whatever they spell.
        if (node.Tag() == "!") return node.Scalar();
        return plainScalar(node.Scalar());
    case YAML::NodeType::Sequence: {
        auto out = nlohmann::ordered_json::array();
        for (const auto &item : node) out.push_back(yamlToJson(item));
        return out;
    }
    case YAML::NodeType::Map: {
        auto out = nlohmann::ordered_json::object();
        // Keys become texts, so 8080 is stored as "8080"; a list or map used as a key throws.
        for (const auto &kv : node) out[kv.first.as<std::string>()] = yamlToJson(kv.second);
        return out;
    }
    }
    return nullptr;
}

}  // namespace pelko::standin
