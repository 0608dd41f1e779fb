#pragma once

#include <optional>
#include <string>

#include "service/hub/unique_handle.h"

namespace pelko::helper {

// An executable opened once and held open from its digest to the creation of
// the process, so the bytes that were checked are the bytes that run: on Linux
// the process is started from this descriptor, on Windows the file stays open
// without write or delete sharing until the process exists.
class ProgramFile {
public:
    // None when the file cannot be opened, is not a regular file or is larger
    // than kMaxProgramFileBytes.
    static std::optional<ProgramFile> open(const std::string &path);

    // SHA-256 as 64 lower-case hex characters, read in pieces of
    // kDigestPieceBytes from the start; empty when a read fails or the file has
    // grown past kMaxProgramFileBytes since it was opened.
    [[nodiscard]] std::string sha256Hex() const;

    [[nodiscard]] NativeHandle handle() const { return _file.get(); }

private:
    explicit ProgramFile(UniqueHandle file) : _file(std::move(file)) {}
    UniqueHandle _file;
};

}  // namespace pelko::helper
