#pragma once

#include <string_view>

namespace pelko::helper {

// The SHA-256 of the one engine executable this build accepts; defined by a
// source generated at build time.
std::string_view expectedEngineDigest();

}  // namespace pelko::helper
