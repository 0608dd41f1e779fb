#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace pelko::helper {

// The engine is about 9 MB. A program file larger than this is refused before
// a byte of it is read, so a huge or sparse file costs the service nothing.
inline constexpr std::uint64_t kMaxProgramFileBytes = 256ull * 1024 * 1024;

// The digest reads the program in pieces this large: few system calls per
// file, and memory that does not grow with the file.
inline constexpr std::size_t kDigestPieceBytes = 1024 * 1024;

// A program is read whole within this time or refused: a file on a file
// system its caller serves itself may never answer.
inline constexpr std::chrono::seconds kProgramCopyLimit{10};

}  // namespace pelko::helper
