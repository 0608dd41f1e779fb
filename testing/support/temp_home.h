#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pelko::testing {

// A fresh private folder (0700) removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    [[nodiscard]] const std::filesystem::path &path() const { return _path; }
    [[nodiscard]] std::filesystem::path operator/(const std::string &rel) const { return _path / rel; }

    // Writes a file below the folder (parents created) and returns its path.
    std::filesystem::path write(const std::string &rel, const std::string &content) const;
    [[nodiscard]] std::string read(const std::string &rel) const;

private:
    std::filesystem::path _path;
};

// A temporary home: HOME and the XDG folders point into a fresh folder for the
// object's life and are restored afterwards, so code that resolves its data
// folder from the environment never touches the real home.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    [[nodiscard]] const std::filesystem::path &path() const { return _dir.path(); }
    [[nodiscard]] const TempDir &dir() const { return _dir; }

private:
    TempDir _dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> _saved;
};

}  // namespace pelko::testing
