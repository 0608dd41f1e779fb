// Preloaded into the build's own tools (the compiler, the linker, Qt's
// generators), never into the programs it builds: each large anonymous
// mapping asks the kernel for transparent huge pages. The compiler's heap
// grows in such mappings to a gigabyte or more per unit, and on a machine
// whose kernel leaves huge pages to those who ask (the "madvise" setting,
// usual on virtual machines), every 4 KB of it was a page fault of its own:
// a fifth of a unit's processor time, more when two compile side by side.
// glibc's own heap is covered by GLIBC_TUNABLES=glibc.malloc.hugetlb=1,
// which the build sets beside this library.
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace {

// Smaller mappings are mostly other libraries' buffers; the compiler's heap
// grows in chunks of a megabyte and more.
constexpr std::size_t kLeastAdvised = std::size_t{1} << 20;

void *mapAndAdvise(void *address, std::size_t length, int protection, int flags, int fd, off_t offset) {
    // The system call itself, not the next mmap in the search order: looking
    // that up may allocate, and so map, before it is known.
    auto *mapped = reinterpret_cast<void *>(syscall(SYS_mmap, address, length, protection, flags, fd, offset));
    const bool anonymous = (flags & MAP_ANONYMOUS) != 0 && (flags & MAP_STACK) == 0;
    if (mapped != MAP_FAILED && anonymous && length >= kLeastAdvised) {
        // Advice the kernel cannot take changes nothing: the caller's errno stays.
        const int saved = errno;
        madvise(mapped, length, MADV_HUGEPAGE);
        errno = saved;
    }
    return mapped;
}

}  // namespace

extern "C" {
__attribute__((visibility("default"))) void *mmap(void *address, std::size_t length, int protection, int flags, int fd,
                                                  off_t offset) {
    return mapAndAdvise(address, length, protection, flags, fd, offset);
}

__attribute__((visibility("default"))) void *mmap64(void *address, std::size_t length, int protection, int flags,
                                                    int fd, off_t offset) {
    return mapAndAdvise(address, length, protection, flags, fd, offset);
}
}
