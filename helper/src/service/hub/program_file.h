#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "service/hub/caller_rights.h"
#include "service/hub/unique_handle.h"

namespace pelko::helper {

// One entry the service made in a new folder of its own, removed with the
// folder when the object goes.
class ScratchEntry {
public:
    ScratchEntry(std::filesystem::path folder, std::filesystem::path entry)
        : _folder(std::move(folder)), _entry(std::move(entry)) {}
    ~ScratchEntry() { remove(); }
    ScratchEntry(ScratchEntry &&o) noexcept
        : _folder(std::exchange(o._folder, {})), _entry(std::exchange(o._entry, {})) {}
    ScratchEntry &operator=(ScratchEntry &&o) noexcept {
        if (this != &o) {
            remove();
            _folder = std::exchange(o._folder, {});
            _entry = std::exchange(o._entry, {});
        }
        return *this;
    }
    ScratchEntry(const ScratchEntry &) = delete;
    ScratchEntry &operator=(const ScratchEntry &) = delete;

    [[nodiscard]] const std::filesystem::path &path() const { return _entry; }

private:
    void remove() {
        // Best effort: what is left is in a folder nobody else may open.
        std::error_code ignored;
        if (!_entry.empty()) std::filesystem::remove(_entry, ignored);
        if (!_folder.empty()) std::filesystem::remove(_folder, ignored);
        _entry.clear();
        _folder.clear();
    }

    std::filesystem::path _folder;
    std::filesystem::path _entry;
};

// The service's own copy of a program that a caller names, read with the
// caller's rights, whole, before its digest: what is hashed and what is
// started is this copy, which nobody but the service can change.
// On Linux the copy is a sealed in-memory file; the process is created
// through a link to it, in a new folder only the service may enter, under the
// program's own file name (so the engine keeps its name among processes).
// On Windows the copy is a file in a new folder only SYSTEM and
// administrators may open, held open without write or delete sharing until
// the process exists.
class ProgramFile {
public:
    // None when the caller could not open the file itself, it is not a
    // regular file, it is larger than kMaxProgramFileBytes, or it is not read
    // whole within kProgramCopyLimit.
    static std::optional<ProgramFile> open(const std::string &path, const CallerRights &rights);

    // SHA-256 of the copy as 64 lower-case hex characters, read in pieces of
    // kDigestPieceBytes; empty when a read fails.
    [[nodiscard]] std::string sha256Hex() const;

    [[nodiscard]] NativeHandle handle() const { return _file.get(); }
    // What the process is created from (on Linux, by a process that holds
    // handle() under the same number).
    [[nodiscard]] const std::filesystem::path &path() const { return _entry.path(); }

private:
    ProgramFile(ScratchEntry entry, UniqueHandle file) : _entry(std::move(entry)), _file(std::move(file)) {}
    ScratchEntry _entry;  // before the handle: removed once the handle is closed
    UniqueHandle _file;
};

}  // namespace pelko::helper
