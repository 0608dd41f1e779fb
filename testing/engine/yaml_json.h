#pragma once

#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

namespace pelko::standin {

// A YAML document as JSON: quoted scalars stay texts, plain scalars become
// numbers, booleans or null where they read as such.
[[nodiscard]] nlohmann::ordered_json yamlToJson(const YAML::Node &node);

}  // namespace pelko::standin
