#pragma once

// Fatal-signal handlers run on an alternate signal stack, so that a thread
// whose own stack has overflowed can still leave a crash marker. The kernel
// keeps one alternate stack per thread and a new thread starts without one:
// the native crash host gives one to the thread that installs it, and every
// thread the client starts gets its own here, first thing (the worker helpers
// of common/task/worker.h and the SQL thread call this).
namespace AltSignalStack {

// Gives the calling thread an alternate signal stack unless it already has
// one. Cheap after the first call on a thread; the stack is released when the
// thread ends. Never fails visibly: without memory the thread goes without.
void ensureForThisThread() noexcept;

// Whether the calling thread has an alternate signal stack.
[[nodiscard]] bool presentOnThisThread() noexcept;

}  // namespace AltSignalStack
