/*
 * Keeps the newest entries in a bounded queue under one mutex: with 100 stored, the next append
 * drops the oldest, and text() returns a joined copy.
 */
#include "service/hub/log_ring.h"

namespace pelko::helper {

void LogRing::append(std::string text) {
    text.push_back('\n');
    const std::lock_guard lock(_mutex);
    if (_entries.size() >= kCapacity) _entries.pop_front();
    _entries.push_back(std::move(text));
}

std::string LogRing::text() const {
    const std::lock_guard lock(_mutex);
    std::string out;
    for (const auto &entry : _entries) {
        if (!out.empty()) out.push_back('\n');
        out += entry;
    }
    return out;
}

}  // namespace pelko::helper
