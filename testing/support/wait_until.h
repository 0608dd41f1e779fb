#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

namespace pelko::testing {

// Polls the condition until it holds or the limit passes, and answers whether
// it held. For what no event announces (a file, another process, a peer on a
// raw socket) in tests without a Qt event loop; a test that has one waits with
// spinUntil (support/event_loop.h), which keeps the loop turning meanwhile.
template <class Condition>
bool waitUntil(Condition &&done, std::chrono::milliseconds limit,
               std::chrono::milliseconds every = std::chrono::milliseconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done()) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(every, deadline - now));
    }
}

}  // namespace pelko::testing
