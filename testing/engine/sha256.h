#pragma once

#include <filesystem>
#include <string>

namespace pelko::standin {

// Lower-case hexadecimal SHA-256 of the file's bytes; empty when it cannot be read.
[[nodiscard]] std::string fileSha256(const std::filesystem::path &path);

}  // namespace pelko::standin
