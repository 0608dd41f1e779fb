/*
 * Makes uniquely named scratch folders that are deleted again, and points the process's home
 * variables into one. TempHome saves each variable before overwriting it and restores it in its
 * destructor. Its folder is a member, so the variables are back in place before the tree is
 * removed. The environment belongs to the whole process, so the redirection is seen by all code
 * running in it meanwhile.
 */
#include "support/temp_home.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace pelko::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelko-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` holds the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    ::chmod(pattern.c_str(), 0700);
    _path = pattern;
}

TempDir::~TempDir() {
    // The error_code overloads report failures without throwing a filesystem_error out of the
    // destructor.
    std::error_code ec;
    // Children may have made folders read-only; give them back before removing.
    // Links are left alone: chmod follows them, and a link to a folder outside
    // (a Wine prefix maps its drive z: to "/") would take that folder's rights.
    for (auto it = std::filesystem::recursive_directory_iterator(_path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // The rights come back before the iterator steps on, since that step opens this folder to
        // descend into it.
        if (it->symlink_status(ec).type() == std::filesystem::file_type::directory) ::chmod(it->path().c_str(), 0700);
    }
    std::filesystem::remove_all(_path, ec);
}

std::filesystem::path TempDir::write(const std::string &rel, const std::string &content) const {
    const auto p = _path / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + p.string());
    return p;
}

std::string TempDir::read(const std::string &rel) const {
    std::ifstream in(_path / rel, std::ios::binary);
    std::ostringstream s;
    // A missing file reads as an empty string, just like an empty one.
    s << in.rdbuf();
    return s.str();
}

TempHome::TempHome() {
    const std::pair<const char *, const char *> vars[] = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", ".config"},
        {"XDG_DATA_HOME", ".local/share"},
        {"XDG_CACHE_HOME", ".cache"},
        {"XDG_STATE_HOME", ".local/state"},
    };
    for (const auto &[name, rel] : vars) {
        const char *old = std::getenv(name);
        // An unset variable is kept apart from one set to empty text, so the destructor knows
        // which to unset.
        _saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        // HOME has an empty `rel` and gets the folder itself; joining an empty path would add a
        // trailing separator.
        const auto p = *rel != 0 ? _dir.path() / rel : _dir.path();
        std::filesystem::create_directories(p);
        ::setenv(name, p.c_str(), 1);
    }
}

TempHome::~TempHome() {
    for (const auto &[name, old] : _saved) {
        if (old) ::setenv(name.c_str(), old->c_str(), 1);
        else ::unsetenv(name.c_str());
    }
}

}  // namespace pelko::testing
