#pragma once

#include <cstddef>

// File writing that a fatal-signal handler may use: only async-signal-safe
// calls (open, write, fsync, rename, unlink, close), no allocation, no locks.
namespace SignalSafeFile {

// Writes `data` as the file `name` inside the open directory `dirFd`: first to a
// hidden temporary beside it, flushed to disk, then renamed over `name`, and
// the directory flushed as well, so a reader never sees half a file and the
// file survives the power going away right after. False on any failure (the
// temporary is removed). `name` is a plain file name, at most 200 bytes.
bool writeAt(int dirFd, const char *name, const char *data, std::size_t size) noexcept;

}  // namespace SignalSafeFile
