#pragma once

#include <optional>
#include <string>
#include <utility>

#include "service/hub/caller_rights.h"
#include "service/hub/unique_handle.h"

namespace pelko::helper {

#ifdef _WIN32
// A file the service made in a folder of its own, removed with the folder
// when the object goes.
class ScratchCopy {
public:
    ScratchCopy(std::wstring folder, std::wstring file) : _folder(std::move(folder)), _file(std::move(file)) {}
    ~ScratchCopy() { remove(); }
    ScratchCopy(ScratchCopy &&o) noexcept : _folder(std::exchange(o._folder, {})), _file(std::exchange(o._file, {})) {}
    ScratchCopy &operator=(ScratchCopy &&o) noexcept {
        if (this != &o) {
            remove();
            _folder = std::exchange(o._folder, {});
            _file = std::exchange(o._file, {});
        }
        return *this;
    }
    ScratchCopy(const ScratchCopy &) = delete;
    ScratchCopy &operator=(const ScratchCopy &) = delete;

    [[nodiscard]] const std::wstring &file() const { return _file; }

private:
    void remove();

    std::wstring _folder;
    std::wstring _file;
};
#endif

// The service's own copy of a program that a caller names, read with the
// caller's rights, whole, before its digest: what is hashed and what is
// started is this copy, which nobody but the service can change. On Linux it
// is a sealed in-memory file the process is started from; on Windows a file
// in a new folder only SYSTEM and administrators may open, held open without
// write or delete sharing until the process exists.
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
#ifdef _WIN32
    [[nodiscard]] const std::wstring &path() const { return _copy.file(); }
#endif

private:
#ifdef _WIN32
    ProgramFile(ScratchCopy copy, UniqueHandle file) : _copy(std::move(copy)), _file(std::move(file)) {}
    ScratchCopy _copy;  // before the handle: removed once the handle is closed
#else
    explicit ProgramFile(UniqueHandle file) : _file(std::move(file)) {}
#endif
    UniqueHandle _file;
};

}  // namespace pelko::helper
