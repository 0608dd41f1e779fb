#pragma once

#include <string>
#include <string_view>

namespace pelko::standin {

// Lower-case hexadecimal SHA-256 of the bytes; empty when the digest fails.
[[nodiscard]] std::string bytesSha256(std::string_view bytes);

}  // namespace pelko::standin
