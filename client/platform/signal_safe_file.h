#pragma once

#include <cstddef>

// File writing that a fatal-signal handler may use: only async-signal-safe
// calls (open, write, fsync, rename, unlink, close), no allocation, no locks.
namespace SignalSafeFile {

// When the written file reaches the disk. `now` waits for it before the file
// takes its name. `later` gives it its name at once and leaves the flush to a
// syncAt() call (one that may run on another thread): the death of the process
// cannot lose the file, the kernel holds it; only the power going away before
// syncAt() can leave it empty.
enum class Flush { now, later };

// Writes `data` as the file `name` inside the open directory `dirFd`: first to a
// hidden temporary beside it, flushed to disk, then renamed over `name`, and
// the directory flushed as well, so a reader never sees half a file and the
// file survives the power going away right after. False on any failure (the
// temporary is removed). `name` is a plain file name, at most 200 bytes.
bool writeAt(int dirFd, const char *name, const char *data, std::size_t size, Flush flush = Flush::now) noexcept;

// Flushes the file `name` inside `dirFd`, then the directory, to disk.
bool syncAt(int dirFd, const char *name) noexcept;

}  // namespace SignalSafeFile
