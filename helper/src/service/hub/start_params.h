#pragma once

#include <string>
#include <string_view>

#include "service/hub/outcome.h"

namespace pelko::helper {

// The body of a start request: the program to check and start and its one argument.
struct StartParams {
    std::string path;
    std::string arg;
    friend bool operator==(const StartParams &, const StartParams &) = default;
};

// Reads a JSON object {"path": text, "arg": text} (other members ignored, none
// twice) or an array [path, arg]. The failure is the reader's description of the
// fault, without the reply's prefix. `arg` must be a port from 1 to 65535 in
// canonical decimal text (no sign, blank or leading zero).
[[nodiscard]] Outcome<StartParams> decodeStartParams(std::string_view body);

}  // namespace pelko::helper
