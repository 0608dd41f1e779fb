/*
 * Splits a byte stream into lines and appends them to a LogRing. Reads may cut a line anywhere, so
 * the unfinished tail waits in a buffer, and UTF-8 is checked on whole lines, where a character
 * split between two reads is complete again.
 */
#include "service/hub/stderr_reader.h"

#include <array>
#include <string>

#include "service/hub/log_ring.h"
#include "service/hub/utf8.h"

namespace pelko::helper {
namespace {

constexpr std::size_t kBufferSize = 8192;

}  // namespace

void readStderrLines(const ReadBytes &read, LogRing &ring) {
    std::array<char, kBufferSize> buffer{};
    std::string pending;
    bool storing = true;
    auto store = [&](std::string line) {
        if (!storing) return;
        if (!isValidUtf8(line)) {
            storing = false;
            return;
        }
        ring.append(std::move(line));
    };
    for (;;) {
        const long n = read(buffer.data(), buffer.size());
        if (n <= 0) break;
        if (!storing) continue;  // drain only
        pending.append(buffer.data(), static_cast<std::size_t>(n));
        std::size_t start = 0;
        // With "ab\r\ncd" read, "ab" is stored and "cd" stays pending for the next read.
        for (std::size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
            std::size_t stop = nl;
            if (stop > start && pending[stop - 1] == '\r') --stop;
            store(pending.substr(start, stop - start));
            if (!storing) break;
        }
        if (storing) pending.erase(0, start);
        else pending.clear();
    }
    if (storing && !pending.empty()) store(std::move(pending));
}

}  // namespace pelko::helper
