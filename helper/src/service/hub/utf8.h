#pragma once

#include <string_view>

namespace pelko::helper {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
[[nodiscard]] bool isValidUtf8(std::string_view bytes);

}  // namespace pelko::helper
