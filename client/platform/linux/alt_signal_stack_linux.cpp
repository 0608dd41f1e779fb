#include "platform/alt_signal_stack.h"

#include <algorithm>
#include <csignal>
#include <cstddef>

#include <sys/mman.h>
#include <unistd.h>

namespace AltSignalStack {

namespace {

// The crash handler formats its marker in fixed buffers of a few KiB and reads
// /proc/self/maps in 4 KiB chunks; 64 KiB leaves it ample room.
constexpr std::size_t kStackBytes = 64 * 1024;

// This thread's stack: mapped on first use with a guard page below it (the
// stack grows down, so an overrun faults instead of writing into a neighbour),
// unmapped when the thread ends.
class ThreadStack {
public:
    ThreadStack() = default;
    ThreadStack(const ThreadStack &) = delete;
    ThreadStack &operator=(const ThreadStack &) = delete;
    ~ThreadStack() { release(); }

    void ensure() noexcept {
        if (_mapping != nullptr || _checked) return;
        _checked = true;
        if (presentOnThisThread()) return;  // someone else's (the crash host's, on its thread)
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        const std::size_t usable = (std::max<std::size_t>(kStackBytes, SIGSTKSZ) + page - 1) / page * page;
        void *mapping = ::mmap(nullptr, usable + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED) return;
        ::mprotect(mapping, page, PROT_NONE);
        stack_t alt{};
        alt.ss_sp = static_cast<char *>(mapping) + page;
        alt.ss_size = usable;
        if (::sigaltstack(&alt, nullptr) != 0) {
            ::munmap(mapping, usable + page);
            return;
        }
        _mapping = mapping;
        _mappedBytes = usable + page;
        _stack = alt.ss_sp;
    }

private:
    void release() noexcept {
        if (_mapping == nullptr) return;
        stack_t current{};
        if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == _stack) {
            if ((current.ss_flags & SS_ONSTACK) != 0) return;  // a handler runs on it: leave it be
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            ::sigaltstack(&off, nullptr);
        }
        ::munmap(_mapping, _mappedBytes);
        _mapping = nullptr;
    }

    void *_mapping = nullptr;
    std::size_t _mappedBytes = 0;
    void *_stack = nullptr;
    bool _checked = false;
};

thread_local ThreadStack t_stack;

}  // namespace

void ensureForThisThread() noexcept { t_stack.ensure(); }

bool presentOnThisThread() noexcept {
    stack_t current{};
    return ::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0;
}

}  // namespace AltSignalStack
