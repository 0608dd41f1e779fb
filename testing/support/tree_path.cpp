#include "support/tree_path.h"

#include <filesystem>

namespace pelko::testing {

namespace {

const std::filesystem::path &programFolder() {
    static const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    return folder;
}

}  // namespace

std::string treePath(std::string_view relativeToProgram) {
    // A trailing separator stays: callers append file names to a folder's path.
    return (programFolder() / relativeToProgram).lexically_normal().string();
}

}  // namespace pelko::testing
