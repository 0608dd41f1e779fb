#include "platform/program/heap_release.h"

// Before the test below: the C library's headers say whether it is glibc.
#include <malloc.h>

namespace HeapRelease {

void releaseFreed() noexcept {
#if defined(__GLIBC__)
    // 0: keep no slack at the top of the main heap; the free pages inside
    // every heap go back as well.
    (void)::malloc_trim(0);
#endif
}

}  // namespace HeapRelease
