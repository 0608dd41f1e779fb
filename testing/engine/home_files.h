#pragma once

#include <filesystem>
#include <string>

namespace pelko::standin {

// Removes the file, link or folder (with everything below it) that `path`
// names, when it lies strictly below `home`. The folders leading to it are
// resolved, links included, before the check; the entry itself is not, so a
// link is removed as a link and never leads the removal elsewhere. Gives ""
// when the entry is gone (also when it never existed), else the reason.
[[nodiscard]] std::string removeBelowHome(const std::filesystem::path &home, const std::string &path);

}  // namespace pelko::standin
