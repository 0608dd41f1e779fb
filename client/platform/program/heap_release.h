#pragma once

// Hands the memory that the C library's allocator holds free back to the
// system. The start-up builds and drops a great deal (the engine's answers,
// the profile's parse, the first pages' layouts) and glibc keeps most of what
// was freed inside its heaps, where it counts as the program's resident
// memory until something reuses it. Safe from any thread; it takes each heap's
// lock in turn, so it belongs on a worker, not the UI thread.
namespace HeapRelease {

void releaseFreed() noexcept;

}  // namespace HeapRelease
