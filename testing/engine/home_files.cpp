#include "home_files.h"

#include <system_error>

namespace pelko::standin {

namespace fs = std::filesystem;

namespace {

// Both paths already resolved: compares whole components, so "/h/ab" is not
// below "/h/a", and "/h" is not below itself.
bool strictlyBelow(const fs::path &base, const fs::path &entry) {
    auto b = base.begin();
    auto e = entry.begin();
    for (; b != base.end(); ++b, ++e)
        if (e == entry.end() || *b != *e) return false;
    return e != entry.end();
}

}  // namespace

std::string removeBelowHome(const fs::path &home, const std::string &path) {
    std::error_code ec;
    fs::path target = fs::absolute(fs::path(path), ec);
    if (ec || path.empty()) return "cannot delete \"" + path + "\": not a path";
    // "dir/" names the folder itself.
    while (!target.has_filename() && target.has_relative_path()) target = target.parent_path();

    const fs::path base = fs::weakly_canonical(home, ec);
    if (ec) return "cannot resolve the home folder: " + ec.message();
    fs::path resolved;
    const fs::path name = target.filename();
    if (name == "." || name == "..") {
        // Names a folder through its parent: nothing here can be a link to keep.
        resolved = fs::weakly_canonical(target, ec);
    } else {
        resolved = fs::weakly_canonical(target.parent_path(), ec) / name;
    }
    if (ec) return "cannot resolve " + path + ": " + ec.message();
    if (!strictlyBelow(base, resolved)) return "refusing to delete outside the home folder: " + path;

    // remove_all does not follow links: one found inside the folder is
    // removed as an entry, whatever it points to.
    fs::remove_all(resolved, ec);
    return ec ? "delete " + path + ": " + ec.message() : std::string();
}

}  // namespace pelko::standin
